/*
 * Turns D-Bus calls into InstanceCommand values for the callback given at construction, which runs
 * within the call itself.
 */
#include "ApplicationInterface.h"

#include <QDBusError>

const QString ApplicationInterface::Name = QStringLiteral("org.freedesktop.Application");

ApplicationInterface::ApplicationInterface(std::function<void(InstanceCommand)> onCommand, QObject* parent)
    : QObject(parent)
    , FOnCommand(std::move(onCommand))
{
}

void ApplicationInterface::Activate(const QVariantMap&)
{
    FOnCommand(InstanceCommand::Show);
}

void ApplicationInterface::ActivateAction(const QString& action_name, const QVariantList&, const QVariantMap&)
{
    const std::optional<InstanceCommand> command = InstanceCommands::FromName(action_name);
    // An unknown name never reaches the callback; sendErrorReply also keeps Qt from sending its
    // usual empty reply afterwards.
    if (!command) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No action named '%1'").arg(action_name));
        return;
    }
    FOnCommand(*command);
}
