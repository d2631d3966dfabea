#pragma once

#include "DateTime.h"
#include "SEVENT.h"

#include <QString>
#include <QtGlobal>

#include <limits>

// What the scheduler reads from and asks of the main window. The form
// implements it; tests implement it with a recording stand-in.
class SchedulerHost {
public:
    virtual ~SchedulerHost() = default;

    virtual bool AlarmChecked() const = 0;     // chkAlarm ticked
    virtual QString AlarmText() const = 0;     // text of txtAlarm, as typed ("07:00", " 7:00")
    virtual bool PopupsChecked() const = 0;    // chkPopups ticked
    virtual int IntervalItemIndex() const = 0; // item index of cboConstant, -1 for none

    // The event list in list order; read anew at every step of a search.
    virtual int EventCount() const = 0;
    virtual SEVENT* EventAt(int index) const = 0;

    // TfrmMain::Say: alarm file (with the flag), the prefix, then the slots.
    virtual void Say(bool alarm, const QString& prefix) = 0;
    // Opens a new reminder popup with the text; returns at once.
    virtual void ShowPopup(const QString& text) = 0;
};

// The decisions of the one-second clock tick: the daily alarm, the reminder
// events due in the current minute and the fixed interval, turned into at
// most one Say per minute. Each of them acts at most once in a minute of a
// given day: a clock that jumps back replays nothing, one that jumps forward
// catches nothing up, and the same time on the next day counts again.
class Scheduler {
public:
    explicit Scheduler(SchedulerHost& host);

    // The end of start-up: nothing has rung or been announced yet, and
    // nothing that falls in the minute of now is acted on.
    void Start(TDateTime now);

    // One tick, given its one reading of the clock. A minute is looked at
    // once: the ticks after that return at once until the minute changes or
    // SettingsChanged is called, unless an event is still to come in it.
    void Tick(TDateTime now);

    // The host calls this when the user has changed something a tick reads
    // (the alarm, the interval, the events), so that the current minute is
    // looked at again at the next tick.
    void SettingsChanged();

    // Whether a tick in the minute of moment would make the clock speak, as
    // things stand now: the alarm, the interval or an event with a sound file.
    // It walks the events: ask it once a minute (a second ahead), not every tick.
    bool SpeaksInMinuteOf(TDateTime moment) const;

    // The first event due at now that has not fired at its time today;
    // marks it fired before returning it. nullptr when none.
    SEVENT* NextDueEvent(TDateTime now);

    static const QString AlarmPopupText;

private:
    // A reading of the clock taken apart once for every test of a tick.
    struct Moment {
        qint64 minute;   // minutes since 30.12.1899 00:00: the minute with its date
        int minuteOfDay; // 0..1439
        TDateTime date;
        TDateTime timeOfDay;
    };
    static Moment MomentOf(TDateTime now);
    static bool PendingIn(const SEVENT& event, const Moment& moment);

    bool AlarmRings(const Moment& moment) const;
    bool IntervalDue(const Moment& moment) const;
    bool EventsStillToCome(const Moment& moment) const;
    SEVENT* NextDueEvent(const Moment& moment);
    QString GatherDueEvents(const Moment& moment);

    static constexpr qint64 NoMinute = std::numeric_limits<qint64>::min();

    SchedulerHost& FHost;
    // Minutes as Moment::minute counts them.
    qint64 FStartUpMinute = NoMinute;
    qint64 FLastAlarmMinute = NoMinute;
    qint64 FLastIntervalMinute = NoMinute; // of the last interval announcement or alarm
    qint64 FSettledMinute = NoMinute;      // looked at, and nothing left to come in it
};
