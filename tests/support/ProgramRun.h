#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

// A start of a program run to its end, as a command line runs it.
struct SRun {
    int exitCode = -1; // -1 when it crashed or had to be killed
    qint64 ms = 0;
    QString out; // its standard output
    QString err; // its standard error
};

// Runs program with arguments in environment, input on its standard input
// (closed after it), for at most longest: the one way tests run a program.
SRun RunToEnd(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              std::chrono::milliseconds longest = std::chrono::seconds(10), const QByteArray& input = QByteArray());

// What a command-line tool (xdotool, xprop, pactl, ...) wrote to standard
// output, trimmed, run for at most 15 seconds.
QString ToolOutput(const QString& program, const QStringList& arguments);

// The system's environment for a clock of the test's own: its runtime and
// configuration folders in folder, and the session bus at busAddress, or none
// when that is empty (NoSessionBus).
QProcessEnvironment ClockEnvironment(const QString& folder, const QString& busAddress);
