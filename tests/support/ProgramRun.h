#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A start of the program run to its end, as a command line runs it.
struct SRun {
    int exitCode = -1; // -1 when it crashed or had to be killed
    qint64 ms = 0;
    QString standardError;
};

// The system's environment for a clock of the test's own: its runtime and
// configuration folders in folder, and the session bus at busAddress, or none
// when that is empty (NoSessionBus).
QProcessEnvironment ClockEnvironment(const QString& folder, const QString& busAddress);

// Runs program with arguments in environment for at most ten seconds.
SRun RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
