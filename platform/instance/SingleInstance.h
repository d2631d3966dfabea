#pragma once

#include "InstanceCommand.h"
#include "LocalInstance.h"
#include "SessionBusInstance.h"

#include <QObject>
#include <QString>

#include <chrono>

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
    };

    // serviceName: the program's AppStream id; the lock and socket lie in
    // localFolder under localName (LocalInstance::runtimeFolder and sessionName).
    SingleInstance(const QString& serviceName, const QString& localFolder, const QString& localName,
                   QObject* parent = nullptr);

    // Waits at most the patience for a clock that is starting or ending.
    Role start(InstanceCommand command, std::chrono::milliseconds patience = std::chrono::seconds(5));

signals:
    // A later start's command, delivered from the event loop after it has
    // been acknowledged.
    void received(InstanceCommand command);

private:
    SessionBusInstance FBus;
    LocalInstance FLocal;
};
