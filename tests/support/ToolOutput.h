#pragma once

#include <QString>
#include <QStringList>

// Runs a command-line tool (xdotool, xprop, wmctrl, ...) to its end, for at
// most 15 seconds, and returns what it wrote to standard output, trimmed.
QString ToolOutput(const QString& program, const QStringList& arguments);
