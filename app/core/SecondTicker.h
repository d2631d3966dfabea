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
    bool IsActive() const { return FTimer.isActive(); }

    // Milliseconds from now until just after the next whole second of now.
    static int MsecUntilNextSecond(TDateTime now);

signals:
    // now is the shot's one reading of the clock, the one the next shot was
    // armed from. A slot that spins a nested event loop is not re-entered:
    // shots that fall while it runs are dropped.
    void Tick(TDateTime now);

private:
    void Arm(TDateTime now);
    void OnTimeout();

    QTimer FTimer;
    bool FInTick = false;
};
