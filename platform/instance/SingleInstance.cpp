#include "SingleInstance.h"

#include <QElapsedTimer>
#include <QThread>

SingleInstance::SingleInstance(const QString& serviceName, const QString& localFolder, const QString& localName,
                               QObject* parent)
    : QObject(parent)
    , FBus(serviceName)
    , FLocal(localFolder, localName)
{
    // Queued: the caller has its answer before the clock acts (and, for
    // "quit", ends).
    connect(&FBus, &SessionBusInstance::received, this, &SingleInstance::received, Qt::QueuedConnection);
    connect(&FLocal, &LocalInstance::received, this, &SingleInstance::received, Qt::QueuedConnection);
}

SingleInstance::Role SingleInstance::start(InstanceCommand command, std::chrono::milliseconds patience)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return qMax(0, int(patience.count() - elapsed.elapsed())); };
    int refusals = 0;
    // A clock that was just killed may still hold the bus name for a moment,
    // and one that is starting holds the lock before it listens: try again
    // until the patience runs out.
    do {
        const SessionBusInstance::Claim bus = FBus.claim(qMax(1, remaining()));
        if (bus != SessionBusInstance::Claim::Taken && FLocal.claim())
            return Role::Clock;
        // A clock without the bus holds the lock.
        if (bus != SessionBusInstance::Claim::Taken)
            FBus.release();
        if (const std::optional<Role> role =
                tryHandOver(command, bus == SessionBusInstance::Claim::Taken, remaining(), refusals))
            return *role;
    } while (remaining() > 0);
    return Role::Unanswered;
}

SingleInstance::Role SingleInstance::handOver(InstanceCommand command, std::chrono::milliseconds patience)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return qMax(0, int(patience.count() - elapsed.elapsed())); };
    int refusals = 0;
    do {
        const bool busOwned = FBus.hasOwner(qMax(1, remaining()));
        if (!busOwned && !FLocal.isHeldElsewhere())
            return Role::NoClock;
        if (const std::optional<Role> role = tryHandOver(command, busOwned, remaining(), refusals))
            return *role;
    } while (remaining() > 0);
    return Role::Unanswered;
}

std::optional<SingleInstance::Role> SingleInstance::tryHandOver(InstanceCommand command, bool busOwned, int timeoutMs,
                                                                int& refusals)
{
    if (!busOwned) {
        if (!FLocal.hasSocketAddress())
            return Role::Unreachable;
        return FLocal.send(command, timeoutMs) ? std::optional(Role::HandedOver) : std::nullopt;
    }
    switch (FBus.send(command, qMax(1, timeoutMs))) {
    case SessionBusInstance::Delivery::Taken: return Role::HandedOver;
    case SessionBusInstance::Delivery::Failed: break;
    case SessionBusInstance::Delivery::Refused:
        // The clock holds the lock too: it may still answer there.
        if (FLocal.isHeldElsewhere() && FLocal.send(command, timeoutMs))
            return Role::HandedOver;
        if (++refusals >= MaxRefusals)
            return Role::Refused;
        // An owner that refuses at once would otherwise be called fifty times a second.
        QThread::msleep(100u << refusals);
        return std::nullopt;
    }
    QThread::msleep(20);
    return std::nullopt;
}

bool SingleInstance::isExclusive() const
{
    return FBus.isOwned() || FLocal.holdsLock();
}

bool SingleInstance::isReachable() const
{
    return FBus.isOwned() || FLocal.isListening();
}
