#pragma once

#include "InstanceCommand.h"

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line, in the usual GNU style. Help, the version and
// a wrong command line end the program at once without touching any clock;
// otherwise the program starts, with at most one command for the clock.
class CommandLine {
public:
    // arguments: as the program got them, its own name first.
    explicit CommandLine(const QStringList& arguments);

    bool EndsAtOnce() const { return FEndsAtOnce; }
    // 0, or 2 for a command line that is wrong.
    int ExitStatus() const { return FExitStatus; }
    // What to print before ending: to standard error when ExitStatus() is not 0.
    const QString& Output() const { return FOutput; }

    // --say, --show or --quit; none for a plain start.
    std::optional<InstanceCommand> Command() const { return FCommand; }

private:
    void Refuse(const QString& programName, const QString& message);

    bool FEndsAtOnce = false;
    int FExitStatus = 0;
    QString FOutput;
    std::optional<InstanceCommand> FCommand;
};
