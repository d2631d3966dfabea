#include "Scheduler.h"

#include "ChoiceLists.h"

#include <QStringList>

#include <algorithm>
#include <utility>

const QString Scheduler::AlarmPopupText = QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!");

namespace {

constexpr qint64 MSecsPerMinute = 60 * 1000;

qint64 MSecOfDay(TDateTime value)
{
    int hour, minute, second, msec;
    DateTime::DecodeTime(value, hour, minute, second, msec);
    return ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
}

qint64 FloorDiv(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Local minus real milliseconds at an instant; only its changes matter.
qint64 ZoneOffset(qint64 utcMsecs)
{
    const TDateTime local = DateTime::LocalOf(utcMsecs);
    return qint64(DateTime::DateOf(local)) * DateTime::MSecsPerDay + MSecOfDay(local) - utcMsecs;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The minute of day of an alarm text that the clock can show as "hh:nn"
// (two digits each, 24-hour); -1 for any other text, which never rings.
int AlarmMinuteOfDay(const QString& text)
{
    if (text.size() != 5 || text[2] != QLatin1Char(':') || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[3])
        || !IsDigit(text[4]))
        return -1;
    const int hour = text[0].digitValue() * 10 + text[1].digitValue();
    const int minute = text[3].digitValue() * 10 + text[4].digitValue();
    return hour < 24 && minute < 60 ? hour * 60 + minute : -1;
}

} // namespace

Scheduler::Scheduler(SchedulerHost& host)
    : FHost(host)
{
}

Scheduler::Moment Scheduler::MomentOf(qint64 utcMsecs, TDateTime local)
{
    Moment moment;
    moment.utcMinute = FloorDiv(utcMsecs, MSecsPerMinute);
    moment.date = DateTime::DateOf(local);
    moment.msecOfDay = MSecOfDay(local);
    moment.minuteOfDay = int(moment.msecOfDay / MSecsPerMinute);
    moment.localMinute = qint64(moment.date) * 1440 + moment.minuteOfDay;
    const qint64 minuteStart = moment.minuteOfDay * MSecsPerMinute;
    // Where the previous real minute ended in local time: before this
    // minute's start when the clock went forward (a spring night), after it
    // when it went back (an autumn night, a day earlier across midnight).
    const TDateTime previous = DateTime::LocalOf((moment.utcMinute - 1) * MSecsPerMinute);
    const TDateTime previousDate = DateTime::DateOf(previous);
    if (previousDate == moment.date)
        moment.windowStart = std::min(MSecOfDay(previous) + MSecsPerMinute, minuteStart);
    else
        moment.windowStart = previousDate < moment.date ? 0 : minuteStart;
    return moment;
}

Scheduler::Moment Scheduler::MomentOf(qint64 utcMsecs)
{
    return MomentOf(utcMsecs, DateTime::LocalOf(utcMsecs));
}

void Scheduler::Start(const DateTime::WallTime& now)
{
    FStartUpMinute = MomentOf(now.utcMsecs, now.local).utcMinute;
    FLastAlarmDate = -1.0;
    FLastAlarmMinuteOfDay = -1;
    FLastIntervalMinute = NoMinute;
    FSettledMinute = NoMinute;
    FLastReading = now.utcMsecs;
    FPlannedChange = NoInstant;
    FLanding.reset();
}

void Scheduler::SettingsChanged()
{
    FSettledMinute = NoMinute;
}

void Scheduler::Tick(const DateTime::WallTime& now)
{
    // A clock set back by a minute or more speaks what is due from then on;
    // a correction of seconds repeats nothing.
    if (FLastReading != NoMinute && FLastReading - now.utcMsecs >= MSecsPerMinute) {
        FLastIntervalMinute = NoMinute;
        FSettledMinute = NoMinute;
        FLanding.reset();
    }
    FLastReading = now.utcMsecs;
    const bool landed = FPlannedChange != NoInstant && now.utcMsecs - FPlannedChange > LandingMsecs;
    FPlannedChange = NoInstant;

    const Moment moment = MomentOf(now.utcMsecs, now.local);
    if (landed && moment.utcMinute != FStartUpMinute) {
        FLanding = moment;
        return;
    }
    // Nothing is acted on in the minute a jump landed in; what was due in it
    // waits for the next.
    if (FLanding && moment.utcMinute == FLanding->utcMinute)
        return;
    if (Settled(moment))
        return;
    // Nothing is acted on in the minute the program started.
    if (moment.utcMinute == FStartUpMinute)
        return;
    FStartUpMinute = NoMinute;
    const std::optional<Moment> landing = std::exchange(FLanding, std::nullopt);

    const SQuiet quiet = FHost.Quiet();
    const Hush hush = HushAt(quiet, quiet.DesktopAsks, moment);
    if (const Moment* ringsFor = AlarmRingsFor(moment, landing)) {
        const TDateTime ringDate = ringsFor->date;
        QString prefix = GatherDueEvents(moment, landing);
        if (hush.reminders)
            prefix.clear();
        FLastAlarmDate = ringDate;
        FLastAlarmMinuteOfDay = AlarmMinuteOfDay(FHost.Settings().Time);
        FLastIntervalMinute = moment.utcMinute;
        if (!hush.muted)
            FHost.Say(true, prefix);
        if (FHost.Settings().Popup)
            FHost.ShowPopup(AlarmPopupText);
    } else {
        QString prefix = GatherDueEvents(moment, landing);
        if (hush.reminders)
            prefix.clear();
        const bool intervalDue = IntervalDue(moment);
        if (intervalDue)
            FLastIntervalMinute = moment.utcMinute;
        if (!hush.muted && ((intervalDue && !hush.interval) || !prefix.isEmpty()))
            FHost.Say(false, prefix);
    }
    // Left open when a tick ends in an exception, so that the next tick
    // finishes what this one could not.
    FSettledMinute = EventsStillToCome(moment) ? NoMinute : moment.utcMinute;
    FSettledLocalMinute = moment.localMinute;
}

// A zone changed within a minute looked at shows it as another local
// minute, in which the alarm or an event may be due.
bool Scheduler::Settled(const Moment& moment) const
{
    return moment.utcMinute == FSettledMinute && moment.localMinute == FSettledLocalMinute;
}

Scheduler::Hush Scheduler::HushAt(const SQuiet& quiet, bool desktopAsks, const Moment& moment)
{
    Hush hush;
    hush.interval = desktopAsks || quiet.Hours.Contains(moment.minuteOfDay);
    hush.reminders = hush.interval && quiet.RemindersSilent;
    hush.muted = quiet.Muted;
    return hush;
}

Forecast Scheduler::Foretell(qint64 utcMsecs) const
{
    const Moment at = MomentOf(utcMsecs);
    if (at.utcMinute == FStartUpMinute || Settled(at) || (FLanding && at.utcMinute <= FLanding->utcMinute))
        return {};
    const SQuiet quiet = FHost.Quiet();
    Forecast forecast = ForetellHushed(at, HushAt(quiet, quiet.DesktopAsks, at));
    forecast.silencedByDesktop =
        !forecast.speaks && quiet.DesktopAsks && ForetellHushed(at, HushAt(quiet, false, at)).speaks;
    return forecast;
}

Forecast Scheduler::ForetellHushed(const Moment& at, const Hush& hush) const
{
    Forecast forecast;
    forecast.alarm = AlarmRingsFor(at, FLanding) != nullptr;
    QStringList files;
    for (int i = 0; i < FHost.EventCount() && !hush.reminders; ++i) {
        const SEVENT& event = FHost.EventAt(i);
        if (!event.File.isEmpty() && DueIn(event, at, FLanding))
            files << event.File;
    }
    forecast.prefix = files.join(QLatin1Char('|'));
    forecast.speaks =
        !hush.muted && (forecast.alarm || (IntervalDue(at) && !hush.interval) || !forecast.prefix.isEmpty());
    return forecast;
}

WakePlan Scheduler::PlanWake(const DateTime::WallTime& now)
{
    WakePlan plan{NoInstant, NextChange(now), false, {}};
    FPlannedChange = plan.next;
    if (plan.next == NoInstant)
        return plan;
    plan.forecast = Foretell(plan.next);
    const bool maySpeak = plan.forecast.speaks || plan.forecast.silencedByDesktop;
    if (maySpeak && plan.next - now.utcMsecs > PrepareMsecs) {
        plan.wakeAt = plan.next - PrepareMsecs;
    } else {
        plan.wakeAt = plan.next;
        plan.prepare = maySpeak;
    }
    return plan;
}

qint64 Scheduler::NextLocal(const Moment& now, qint64 nowUtcMsecs, qint64 msecOfDay)
{
    qint64 ahead = msecOfDay - now.msecOfDay;
    if (ahead <= 0)
        ahead += DateTime::MSecsPerDay;
    return nowUtcMsecs + ahead;
}

qint64 Scheduler::NextChange(const DateTime::WallTime& now) const
{
    const Moment moment = MomentOf(now.utcMsecs, now.local);
    qint64 next = NoInstant;
    const auto consider = [&](qint64 msecOfDay) { next = std::min(next, NextLocal(moment, now.utcMsecs, msecOfDay)); };
    const SSettings& settings = FHost.Settings();
    const int interval = ChoiceLists::IntervalMinutes(settings.Constant);
    if (interval != 0)
        consider((moment.minuteOfDay / interval + 1) * interval * MSecsPerMinute);
    const int alarm = AlarmMinuteOfDay(settings.Time);
    if (settings.Alarm && alarm >= 0)
        consider(alarm * MSecsPerMinute);
    for (int i = 0; i < FHost.EventCount(); ++i)
        consider(MSecOfDay(FHost.EventAt(i).Time));
    if (FLanding)
        next = std::min(next, (FLanding->utcMinute + 1) * MSecsPerMinute);
    if (next == NoInstant)
        return next;

    // The local times above assume the offset of now. Where it changes
    // before the next of them, the change comes first: the minute it
    // starts may hold what a gap skipped, and the local times move.
    const qint64 offset = ZoneOffset(now.utcMsecs);
    if (ZoneOffset(next) == offset)
        return next;
    qint64 before = now.utcMsecs;
    qint64 after = next;
    while (after - before > 1000) {
        const qint64 middle = before + (after - before) / 2;
        (ZoneOffset(middle) == offset ? before : after) = middle;
    }
    return (FloorDiv(before, MSecsPerMinute) + 1) * MSecsPerMinute;
}

bool Scheduler::InWindow(qint64 msecOfDay, const Moment& moment)
{
    return msecOfDay >= moment.windowStart && msecOfDay < (moment.minuteOfDay + 1) * MSecsPerMinute;
}

bool Scheduler::AlarmRings(const Moment& moment) const
{
    const SSettings& settings = FHost.Settings();
    if (!settings.Alarm)
        return false;
    const int alarm = AlarmMinuteOfDay(settings.Time);
    // Once a day: a ring for this alarm time on this local day is the only one barred.
    return alarm >= 0 && InWindow(alarm * MSecsPerMinute, moment)
           && !(FLastAlarmDate == moment.date && FLastAlarmMinuteOfDay == alarm);
}

const Scheduler::Moment* Scheduler::AlarmRingsFor(const Moment& moment, const std::optional<Moment>& landing) const
{
    if (AlarmRings(moment))
        return &moment;
    return landing && AlarmRings(*landing) ? &*landing : nullptr;
}

bool Scheduler::IntervalDue(const Moment& moment) const
{
    const int interval = ChoiceLists::IntervalMinutes(FHost.Settings().Constant);
    return interval != 0 && moment.minuteOfDay % interval == 0 && moment.utcMinute > FLastIntervalMinute;
}

// The event's time of day is in the minute's window and it has not fired at
// that time on that day. Only the time of day of SEVENT::Time counts: its
// date is the day it was loaded or edited. LastFired holds the day of its
// last fire plus its time of day, so an edit to another time of day re-arms it.
bool Scheduler::FiresIn(const SEVENT& event, const Moment& moment)
{
    const TDateTime time = DateTime::TimeOf(event.Time);
    return InWindow(MSecOfDay(time), moment) && event.LastFired != moment.date + time;
}

// An event whose seconds (written by hand in the file) are still ahead in
// the minute keeps the minute open.
bool Scheduler::EventsStillToCome(const Moment& moment) const
{
    for (int i = 0; i < FHost.EventCount(); ++i) {
        const SEVENT& event = FHost.EventAt(i);
        if (FiresIn(event, moment) && MSecOfDay(event.Time) > moment.msecOfDay)
            return true;
    }
    return false;
}

bool Scheduler::DueIn(const SEVENT& event, const Moment& moment, const std::optional<Moment>& landing)
{
    return (FiresIn(event, moment) && MSecOfDay(event.Time) <= moment.msecOfDay)
           || (landing && FiresIn(event, *landing));
}

QString Scheduler::GatherDueEvents(const Moment& moment, const std::optional<Moment>& landing)
{
    QString prefix;
    while (SEVENT* event = NextDueEvent(moment, landing)) {
        if (!event->File.isEmpty())
            prefix += event->File + QLatin1Char('|');
        if (FHost.Settings().Popup)
            FHost.ShowPopup(event->Desc);
    }
    if (!prefix.isEmpty())
        prefix.chop(1);
    return prefix;
}

SEVENT* Scheduler::NextDueEvent(const DateTime::WallTime& now)
{
    return NextDueEvent(MomentOf(now.utcMsecs, now.local));
}

SEVENT* Scheduler::NextDueEvent(const Moment& moment, const std::optional<Moment>& landing)
{
    for (int i = 0; i < FHost.EventCount(); ++i) {
        SEVENT* event = &FHost.EventAt(i);
        if (!DueIn(*event, moment, landing))
            continue;
        // Marked on the day it was due, which for a landing may be the day before.
        const bool dueNow = FiresIn(*event, moment) && MSecOfDay(event->Time) <= moment.msecOfDay;
        event->LastFired = (dueNow ? moment.date : landing->date) + DateTime::TimeOf(event->Time);
        return event;
    }
    return nullptr;
}
