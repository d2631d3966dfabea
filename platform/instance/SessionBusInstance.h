#pragma once

#include "InstanceCommand.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class ApplicationInterface;

// The clock's well-known name on the session bus. Whoever owns the name is
// the session's clock; the bus gives it up when its owner ends, however it ends.
class SessionBusInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        Owned,       // the name is ours: this process is the clock
        Taken,       // another process owns it
        Unavailable, // no session bus, or it will not give the name
    };

    // serviceName: the program's AppStream id, such as org.horalia.Horalia.
    explicit SessionBusInstance(const QString& serviceName, QObject* parent = nullptr);
    ~SessionBusInstance() override;

    bool isConnected() const;
    bool isOwned() const { return FOwned; }
    Claim claim();
    void release();

    enum class Delivery {
        Taken,   // the owner answered and took the command
        Refused, // the owner answered with an error
        Failed,  // no answer in time, or no owner by now
    };

    // Whether some process owns the name now; claims nothing.
    bool hasOwner() const;
    // Hands the command to the name's owner.
    Delivery send(InstanceCommand command, int timeoutMs) const;

    // /org/horalia/Horalia for org.horalia.Horalia, by the D-Bus convention.
    static QString objectPath(const QString& serviceName);

signals:
    void received(InstanceCommand command);

private:
    QString FServiceName;
    QDBusConnection FConnection;
    ApplicationInterface* FInterface = nullptr;
    bool FOwned = false;
};
