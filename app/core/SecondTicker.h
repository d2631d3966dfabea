#pragma once

#include "DateTime.h"

#include <QObject>
#include <QTimer>

// A once-a-second tick on the thread that owns it, aligned to the whole
// seconds of DateTime::Now(). Each shot is re-armed from the clock rather
// than counted, so a tick lands just after every whole second and a clock
// step (suspend, a time change) is caught up at the next shot.
class SecondTicker : public QObject {
    Q_OBJECT
public:
    explicit SecondTicker(QObject* parent = nullptr);

    void Start();
    void Stop();
    bool IsActive() const { return FTimer.isActive(); }

    // Milliseconds from now until just after the next whole second of now.
    static int MsecUntilNextSecond(TDateTime now);

signals:
    // A slot that spins a nested event loop is not re-entered: shots that
    // fall while it runs are dropped.
    void Tick();

private:
    void Arm();
    void OnTimeout();

    QTimer FTimer;
    bool FInTick = false;
};
