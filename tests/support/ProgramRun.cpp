#include "ProgramRun.h"

#include "NoSessionBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

QProcessEnvironment ClockEnvironment(const QString& folder, const QString& busAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(folder).filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       busAddress.isEmpty() ? NoSessionBus(folder) : busAddress);
    return environment;
}

SRun RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess run;
    run.setProcessEnvironment(environment);
    QElapsedTimer elapsed;
    elapsed.start();
    run.start(program, arguments);
    SRun result;
    if (!run.waitForFinished(10000)) {
        run.kill();
        run.waitForFinished();
        return result;
    }
    result.ms = elapsed.elapsed();
    result.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    result.standardError = QString::fromLocal8Bit(run.readAllStandardError());
    return result;
}
