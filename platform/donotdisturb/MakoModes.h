#pragma once

#include "DoNotDisturbSwitch.h"
#include "PropertySwitch.h"

#include <QDBusConnection>
#include <QString>

// mako's modes: its "do-not-disturb" mode among them keeps the clock quiet.
// A newer mako announces a change of its modes; an older one (Debian 12's
// 1.7) tells nobody and is asked just before the clock speaks, which is
// the moment its answer matters.
class MakoModes : public DoNotDisturbSwitch {
    Q_OBJECT

public:
    static const QString QuietMode;

    MakoModes(const QDBusConnection& bus, const QString& owner, QObject* parent = nullptr);

    void aboutToSpeak() override;

private:
    void listModes();

    QDBusConnection FBus;
    QString FOwner;
    PropertySwitch FModes;
    bool FUnannounced = false;
};
