#pragma once

#include "InstanceCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantList>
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
    // The name goes with the connection, without a call that could wait.
    ~SessionBusInstance() override;

    bool isConnected() const;
    bool isOwned() const { return FOwned; }
    // Every question to the bus waits at most timeoutMs: a bus that stops
    // answering must not hold a start or a command.
    Claim claim(int timeoutMs);
    // Gives the name back without waiting for the bus.
    void release();

    enum class Delivery {
        Taken,   // the owner answered and took the command
        Refused, // the owner answered with an error
        Failed,  // no answer in time, or no owner by now
    };

    // Whether some process owns the name now; claims nothing.
    bool hasOwner(int timeoutMs) const;
    // Hands the command to the name's owner.
    Delivery send(InstanceCommand command, int timeoutMs) const;

    // /org/horalia/Horalia for org.horalia.Horalia, by the D-Bus convention.
    static QString objectPath(const QString& serviceName);

signals:
    void received(InstanceCommand command);

private:
    QDBusMessage busCall(const QString& method, const QVariantList& arguments) const;
    void unexport();

    QString FServiceName;
    QDBusConnection FConnection;
    ApplicationInterface* FInterface = nullptr;
    bool FOwned = false;
};
