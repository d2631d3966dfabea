/*
 * Runs dbus-daemon as a child process, takes the first line it prints as the bus address, and on
 * destruction terminates it and waits for its end.
 */
#include "PrivateSessionBus.h"

#include <csignal>

PrivateSessionBus::PrivateSessionBus()
{
    FDaemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (FDaemon.waitForStarted() && FDaemon.waitForReadyRead(5000))
        FAddress = QString::fromLocal8Bit(FDaemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    // A stopped bus ends only once it runs again.
    ::kill(pid_t(FDaemon.processId()), SIGCONT);
    FDaemon.terminate();
    FDaemon.waitForFinished();
}
