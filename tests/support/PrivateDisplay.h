#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own, which the test may kill or stop. It has no
// other clients, so without -noreset it would reset as the clock's display
// check hangs up, and refuse the clock's own connection that follows at once.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    // Empty when Xvfb did not come up.
    const QString& name() const { return FName; }
    qint64 processId() const { return FServer.processId(); }
    void kill();

private:
    QProcess FServer;
    QString FName;
};
