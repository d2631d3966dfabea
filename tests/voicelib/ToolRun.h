#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One run of horalia-voicelib (or another program) and what it printed; an
// exit code of -1 means it did not end normally within the time-out.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun RunTool(const QStringList& arguments, const QString& program = QStringLiteral(HORALIA_VOICELIB_TOOL),
                       int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
