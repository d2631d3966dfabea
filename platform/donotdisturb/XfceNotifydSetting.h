#pragma once

#include "DoNotDisturbSwitch.h"

#include <QDBusConnection>

class QDBusVariant;

// Xfce's notification daemon keeps its switch in the settings daemon
// (xfconfd): "/do-not-disturb" in the channel "xfce4-notifyd", announced
// when it is set or removed.
class XfceNotifydSetting : public DoNotDisturbSwitch {
    Q_OBJECT

public:
    explicit XfceNotifydSetting(const QDBusConnection& bus, QObject* parent = nullptr);

private slots:
    void propertyChanged(const QString& channel, const QString& property, const QDBusVariant& value);
    void propertyRemoved(const QString& channel, const QString& property);

private:
    static bool IsTheSwitch(const QString& channel, const QString& property);

    QDBusConnection FBus;
};
