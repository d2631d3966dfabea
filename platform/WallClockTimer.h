#pragma once

#include "ZoneWatcher.h"

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <memory>

class QSocketNotifier;

// A timer on the wall clock for a program that sleeps until something is
// due: armed for an instant of real time, it fires then, also when that
// instant passes while the machine is suspended, and at once whenever the
// wall clock is stepped, the machine resumes or the time zone changes, so
// that the owner can look again at what is due and arm anew. Runs on the
// thread that owns it, with no thread and no wake-up of its own.
class WallClockTimer : public QObject {
    Q_OBJECT
public:
    explicit WallClockTimer(QObject* parent = nullptr);
    ~WallClockTimer() override;

    // Fires once the wall clock has moved msecs on from now, counted on the
    // real clock even while the program runs on a test clock; replaces what
    // was armed before. Zero or less fires at once, from the event loop.
    void armAfter(qint64 msecs);
    // Fires only on a step, a resume or a zone change.
    void disarm();
    // An instant is armed and has not fired yet.
    bool isArmed() const { return FArmed; }

signals:
    // The armed instant has come, or the clock or the zone changed. A slot
    // that spins a nested event loop (a message box) is not re-entered: a
    // wake-up that falls meanwhile is delivered once it has returned.
    void woken();

private:
    void setDeadline(qint64 utcNsecs);
    void onTimer();
    void wake();

    int FTimerFd = -1;
    std::unique_ptr<QSocketNotifier> FTimerNotifier;
    // Only where the kernel gave no timer (out of descriptors): the clock
    // still speaks, though it no longer hears of steps and resumes.
    QTimer FFallback;
    ZoneWatcher FZone;
    bool FArmed = false;
    bool FWaking = false;
    bool FWokenMeanwhile = false;
};
