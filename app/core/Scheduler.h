#pragma once

#include "DateTime.h"
#include "QuietHours.h"
#include "SEVENT.h"
#include "SSettings.h"

#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>

// What the scheduler reads from and asks of the clock: the settings (the
// interval, the alarm and its time, the popups) and the reminder events,
// read anew at every step, and the two things it does. The clock implements
// it; tests implement it with a recording stand-in.
class SchedulerHost {
public:
    virtual ~SchedulerHost() = default;

    virtual const SSettings& Settings() const = 0;

    // The reminder events in list order; the scheduler marks SEVENT::LastFired.
    virtual int EventCount() const = 0;
    virtual SEVENT& EventAt(int index) = 0;

    // The announcement: the alarm's file (with the flag), the prefix, then the slots.
    virtual void Say(bool alarm, const QString& prefix) = 0;
    // A reminder or alarm popup with the text; returns at once.
    virtual void ShowPopup(const QString& text) = 0;

    // When the clock keeps quiet: its settings and the desktop's word, read at every tick.
    virtual SQuiet Quiet() const = 0;
};

// What the clock will do at an instant, as things stand.
struct Forecast {
    bool speaks = false; // Say is called
    bool alarm = false;  // with the alarm's flag
    QString prefix;      // and this prefix
    // Say would be called but for the desktop's switch, which may change
    // unannounced before then (Scheduler::PlanWake).
    bool silencedByDesktop = false;
};

// When the clock sleeps until, and what it makes ready before it sleeps.
struct WakePlan {
    qint64 wakeAt;     // milliseconds since 1970 UTC; Scheduler::NoInstant when nothing is set
    qint64 next;       // the instant Tick can next act
    // Make the sound ready now for what is foretold at next, and ask the
    // desktop's switch again (DoNotDisturb::aboutToSpeak).
    bool prepare;
    Forecast forecast; // at next
};

// The decisions of the clock: the daily alarm, the reminder events and the
// fixed interval, turned into at most one Say per due moment. What is due is
// decided by real instants and remembered by them: an interval minute once
// per instant on its boundary in local time (both 02:00 of an autumn night),
// the alarm and each event once per local day at their local time, or at the
// first minute after a gap that skips it (a spring night). A clock set back
// by less than a minute repeats nothing; one set back further speaks what is
// due from then on; one that jumps forward catches nothing up. Where a jump
// or a resume lands inside a minute, nothing is announced at the second it
// lands on, over what may still be playing: the interval speaks at its next
// boundary, and an alarm or an event due in that minute, which would
// otherwise be lost for the day, comes at the start of the next one.
//
// In quiet hours, and while the desktop asks for quiet, the interval says
// nothing; the alarm rings; a reminder shows its popup and plays its sound
// unless the reminders are silent then too. «Без звука» silences all three,
// the popups still open. An announcement silenced counts as made: a switch
// turned off later in its minute does not bring it back.
class Scheduler {
public:
    explicit Scheduler(SchedulerHost& host);

    // The end of start-up: nothing has rung or been announced yet, and
    // nothing that falls in the minute of now is acted on.
    void Start(const DateTime::WallTime& now);

    // Acts on what is due at now. A minute is looked at once: the calls after
    // that return at once until the minute changes, in real or in local time
    // (a change of zone), or SettingsChanged is called, unless an event is
    // still to come in it.
    void Tick(const DateTime::WallTime& now);

    // The host calls this when something a tick reads has changed (the
    // alarm, the interval, the events), so that the current minute is looked
    // at again at the next tick.
    void SettingsChanged();

    // The first instant after now at which Tick can act: the next minute in
    // which the interval, the alarm or an event can be due, an event's second
    // still to come, or a change of the zone's offset. NoInstant when nothing
    // is set. Walks the events once.
    qint64 NextChange(const DateTime::WallTime& now) const;

    // What a Tick at the instant would do, without marking anything.
    Forecast Foretell(qint64 utcMsecs) const;

    // After a Tick at now: sleep until the next change, or until a second
    // before it when it speaks, or would but for the desktop's switch, and
    // then make its sound ready and ask the desktop again. A Tick that
    // comes more than LandingMsecs after the change planned has landed there
    // from a step of the clock or a resume (or the program was held up).
    WakePlan PlanWake(const DateTime::WallTime& now);
    static constexpr qint64 PrepareMsecs = 1000;
    static constexpr qint64 LandingMsecs = 10 * 1000;

    // The first event due at now that has not fired at its time today;
    // marks it fired before returning it. nullptr when none.
    SEVENT* NextDueEvent(const DateTime::WallTime& now);

    static const QString AlarmPopupText;
    static constexpr qint64 NoInstant = std::numeric_limits<qint64>::max();

private:
    // A reading of the clock taken apart once for every test of a tick.
    struct Moment {
        qint64 utcMinute; // minutes since 1970 UTC: the real minute
        // Local minutes since 30.12.1899: a change of zone shows the same
        // real minute as another local one.
        qint64 localMinute;
        TDateTime date;   // local
        qint64 msecOfDay; // local
        int minuteOfDay;  // local, 0..1439
        // Local milliseconds of the day from which an alarm or an event is
        // due in this minute: its start, or the start of a gap in the local
        // time just before it.
        qint64 windowStart;
    };
    static Moment MomentOf(qint64 utcMsecs, TDateTime local);
    static Moment MomentOf(qint64 utcMsecs);
    static bool InWindow(qint64 msecOfDay, const Moment& moment);
    static bool FiresIn(const SEVENT& event, const Moment& moment);
    bool Settled(const Moment& moment) const;

    // What keeps quiet at a moment.
    struct Hush {
        bool interval = false;  // the interval says nothing
        bool reminders = false; // the reminders' sounds are not played
        bool muted = false;     // nothing the clock says by itself is heard
    };
    static Hush HushAt(const SQuiet& quiet, bool desktopAsks, const Moment& moment);
    Forecast ForetellHushed(const Moment& at, const Hush& hush) const;

    bool AlarmRings(const Moment& moment) const;
    // The moment the alarm rings for at moment: its own, or the minute a
    // jump landed in; nullptr when it does not ring.
    const Moment* AlarmRingsFor(const Moment& moment, const std::optional<Moment>& landing) const;
    bool IntervalDue(const Moment& moment) const;
    bool EventsStillToCome(const Moment& moment) const;
    // Due at moment, or at any time of the minute a jump landed in.
    static bool DueIn(const SEVENT& event, const Moment& moment, const std::optional<Moment>& landing);
    SEVENT* NextDueEvent(const Moment& moment, const std::optional<Moment>& landing = std::nullopt);
    QString GatherDueEvents(const Moment& moment, const std::optional<Moment>& landing);
    // The instant a local time of day next comes after now, the zone's offset of now assumed.
    static qint64 NextLocal(const Moment& now, qint64 nowUtcMsecs, qint64 msecOfDay);

    static constexpr qint64 NoMinute = std::numeric_limits<qint64>::min();

    SchedulerHost& FHost;
    qint64 FStartUpMinute = NoMinute;      // real minutes, as Moment::utcMinute
    TDateTime FLastAlarmDate = -1.0;       // local day of the last ring
    int FLastAlarmMinuteOfDay = -1;        // the alarm time it rang for
    qint64 FLastIntervalMinute = NoMinute; // of the last interval announcement or alarm
    // Looked at, and nothing left to come in it: the real minute, as local time
    qint64 FSettledMinute = NoMinute;
    qint64 FSettledLocalMinute = NoMinute;
    qint64 FLastReading = NoMinute;        // utcMsecs of the last tick
    qint64 FPlannedChange = NoInstant;     // of the last PlanWake
    // The minute a jump or a resume landed in, until what was due in it is done.
    std::optional<Moment> FLanding;
};
