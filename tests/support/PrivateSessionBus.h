#pragma once

#include <QProcess>
#include <QString>

// A session bus of the test's own, so that the clock's name there meets no
// other test's clock (nor a clock of the desktop the tests run on).
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    // Empty when dbus-daemon did not start.
    const QString& Address() const { return FAddress; }
    qint64 ProcessId() const { return FDaemon.processId(); }

private:
    QProcess FDaemon;
    QString FAddress;
};
