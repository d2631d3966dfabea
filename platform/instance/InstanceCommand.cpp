/*
 * Maps commands to their words and back; FromName compares with what Name gives, so each word is
 * spelled once.
 */
#include "InstanceCommand.h"

namespace InstanceCommands {

QString Name(InstanceCommand command)
{
    switch (command) {
    case InstanceCommand::Show:
        return QStringLiteral("show");
    case InstanceCommand::Say:
        return QStringLiteral("say");
    case InstanceCommand::Quit:
        return QStringLiteral("quit");
    }
    return QString();
}

std::optional<InstanceCommand> FromName(const QString& name)
{
    // A new command must join this list too, or its word yields nullopt.
    for (InstanceCommand command : {InstanceCommand::Show, InstanceCommand::Say, InstanceCommand::Quit}) {
        if (name == Name(command))
            return command;
    }
    return std::nullopt;
}

} // namespace InstanceCommands
