#include "PrivateSessionBus.h"

PrivateSessionBus::PrivateSessionBus()
{
    FDaemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (FDaemon.waitForStarted() && FDaemon.waitForReadyRead(5000))
        FAddress = QString::fromLocal8Bit(FDaemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    FDaemon.terminate();
    FDaemon.waitForFinished();
}
