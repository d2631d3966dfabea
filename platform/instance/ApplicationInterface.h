#pragma once

#include "InstanceCommand.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The clock on the session bus, as GApplication and KDBusService programs
// answer there: org.freedesktop.Application. Activate shows the window; the
// actions "show", "say" and "quit" are the command line's. Opening files
// means nothing to a clock, so Open is not offered.
class ApplicationInterface : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static const QString Name;

    explicit ApplicationInterface(std::function<void(InstanceCommand)> onCommand, QObject* parent = nullptr);

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platform_data);
    Q_SCRIPTABLE void ActivateAction(const QString& action_name, const QVariantList& parameter,
                                     const QVariantMap& platform_data);

private:
    std::function<void(InstanceCommand)> FOnCommand;
};
