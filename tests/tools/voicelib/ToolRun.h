#pragma once

#include "ProgramRun.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <unistd.h>

// One run of horalia-voicelib (or another program) and what it printed; an
// exit code of -1 means it did not end normally within the time-out.
using ToolRun = SRun;

// extra: variables set on top of the test's environment; input: what the
// program reads on its standard input, which is closed after it.
inline ToolRun RunTool(const QStringList& arguments, const QString& program = QStringLiteral(HORALIA_VOICELIB_TOOL),
                       int timeoutMs = 60000, const QProcessEnvironment& extra = QProcessEnvironment(),
                       const QByteArray& input = QByteArray())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    return RunToEnd(program, arguments, environment, std::chrono::milliseconds(timeoutMs), input);
}

// The same run as a user without the right to read everything: root reads any folder.
inline ToolRun RunToolAsOrdinaryUser(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& extra)
{
    if (::geteuid() != 0)
        return RunTool(arguments, program, 60000, extra);
    return RunTool(QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), program}
                       + arguments,
                   QStringLiteral("setpriv"), 60000, extra);
}
