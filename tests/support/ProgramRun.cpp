/*
 * Runs a child process to its end through QProcess and gathers its exit code, time and output into
 * one SRun. ToolOutput is a thin layer over RunToEnd that keeps only the text, and
 * ClockEnvironment builds an environment from the system's.
 */
#include "ProgramRun.h"

#include "NoSessionBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

SRun RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
              std::chrono::milliseconds longest, const QByteArray& input)
{
    QProcess run;
    run.setProcessEnvironment(environment);
    QElapsedTimer elapsed;
    elapsed.start();
    run.start(program, arguments);
    run.write(input);
    run.closeWriteChannel();
    SRun result;
    // False on a time-out and also when the program could not start. Either way the caller gets a
    // default SRun: exitCode -1 and no output, even if something was printed before the kill.
    if (!run.waitForFinished(int(longest.count()))) {
        run.kill();
        run.waitForFinished();
        return result;
    }
    result.ms = elapsed.elapsed();
    result.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    result.out = QString::fromUtf8(run.readAllStandardOutput());
    result.err = QString::fromUtf8(run.readAllStandardError());
    return result;
}

QString ToolOutput(const QString& program, const QStringList& arguments)
{
    // The exit code is dropped here, so a tool that timed out looks the same as one that printed
    // nothing.
    return RunToEnd(program, arguments, QProcessEnvironment::systemEnvironment(), std::chrono::seconds(15))
        .out.trimmed();
}

QProcessEnvironment ClockEnvironment(const QString& folder, const QString& busAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert replaces an inherited value, so the real session's folders do not show through.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(folder).filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       busAddress.isEmpty() ? NoSessionBus(folder) : busAddress);
    return environment;
}
