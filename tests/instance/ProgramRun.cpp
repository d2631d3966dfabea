/*
 * Runs a program to its end, for ten seconds at most, and reports its exit code, standard error
 * and duration.
 */
#include "ProgramRun.h"

#include <QElapsedTimer>
#include <QProcess>

SRun RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess run;
    run.setProcessEnvironment(environment);
    QElapsedTimer elapsed;
    elapsed.start();
    run.start(program, arguments);
    SRun result;
    // Also false when the program cannot start; either way the caller gets SRun's defaults.
    if (!run.waitForFinished(10000)) {
        run.kill();
        run.waitForFinished();
        return result;
    }
    result.ms = elapsed.elapsed();
    // exitCode() means nothing after a crash.
    result.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    result.standardError = QString::fromLocal8Bit(run.readAllStandardError());
    return result;
}
