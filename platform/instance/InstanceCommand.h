#pragma once

#include <QString>

#include <optional>

// What a second start asks of the clock that already runs.
enum class InstanceCommand {
    Show,  // show and raise the window, as "Открыть..." does
    Say,   // say the announcement now, as "Сказать" does
    Quit,  // exit, saving, as "Выход" does
};

namespace InstanceCommands {

// "show", "say", "quit": the words that travel to the running clock.
QString Name(InstanceCommand command);
std::optional<InstanceCommand> FromName(const QString& name);

} // namespace InstanceCommands
