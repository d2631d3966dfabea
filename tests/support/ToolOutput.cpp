/*
 * Waits up to 15 seconds for a program and returns its trimmed standard output.
 */
#include "ToolOutput.h"

#include <QProcess>

QString ToolOutput(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}
