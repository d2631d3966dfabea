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
    // A clock that was just killed may still hold the bus name for a moment,
    // and one that is starting holds the lock before it listens: try again
    // until the patience runs out.
    do {
        const SessionBusInstance::Claim bus = FBus.claim();
        if (bus == SessionBusInstance::Claim::Taken) {
            if (FBus.send(command, remaining()))
                return Role::HandedOver;
        } else if (FLocal.claim()) {
            return Role::Clock;
        } else {
            // A clock without the bus holds the lock.
            FBus.release();
            if (FLocal.send(command, remaining()))
                return Role::HandedOver;
        }
        QThread::msleep(20);
    } while (remaining() > 0);
    return Role::Unanswered;
}
