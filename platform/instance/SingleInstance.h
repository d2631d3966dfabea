#pragma once

#include "InstanceCommand.h"
#include "LocalInstance.h"
#include "SessionBusInstance.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// One clock per user session. The first start becomes the clock; a later
// start hands its command to it and ends. The session bus decides where
// there is one; the lock decides where there is none, and the clock holds it
// in either case, so that a start that sees no bus still finds a clock that
// does.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        Clock,       // this process is the session's clock now
        HandedOver,  // the running clock took the command
        Unanswered,  // a clock runs but did not take the command in time
        Refused,     // whoever holds the bus name answers every command with an error
        Unreachable, // a clock holds the lock, there is no bus, and no socket can be made
        NoClock,     // handOver() only: no clock runs
    };

    // Tries so many times with an owner of the name that answers with errors
    // (not a clock, or a broken one) before the start gives up.
    static constexpr int MaxRefusals = 3;

    // serviceName: the program's AppStream id; the lock and socket lie in
    // localFolder under localName (LocalInstance::runtimeFolder and sessionName).
    SingleInstance(const QString& serviceName, const QString& localFolder, const QString& localName,
                   QObject* parent = nullptr);

    // Waits at most the patience for a clock that is starting or ending.
    Role start(InstanceCommand command, std::chrono::milliseconds patience = std::chrono::seconds(5));
    // Hands the command to a running clock, claiming nothing, so that a start
    // can learn whether it needs a display at all: HandedOver, Unanswered,
    // Refused or NoClock.
    Role handOver(InstanceCommand command, std::chrono::milliseconds patience = std::chrono::seconds(5));
    // After start() made this process the clock: false when it holds neither
    // the bus name nor the lock, so another clock could start beside it.
    bool isExclusive() const;
    // After start() made this process the clock: false when it holds neither
    // the bus name nor a socket, so that no command can reach it.
    bool isReachable() const;

signals:
    // A later start's command, delivered from the event loop after it has
    // been acknowledged.
    void received(InstanceCommand command);

private:
    // One try with the bus name's owner or the lock's holder; nullopt to try again.
    std::optional<Role> tryHandOver(InstanceCommand command, bool busOwned, int timeoutMs, int& refusals);

    SessionBusInstance FBus;
    LocalInstance FLocal;
};
