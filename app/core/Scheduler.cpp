#include "Scheduler.h"

#include "ChoiceLists.h"

const QString Scheduler::AlarmPopupText = QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!");

namespace {

constexpr int MinutesPerDay = 24 * 60;

int MinuteOfDay(TDateTime value)
{
    int hour, minute, second, msec;
    DateTime::DecodeTime(value, hour, minute, second, msec);
    return hour * 60 + minute;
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

Scheduler::Moment Scheduler::MomentOf(TDateTime now)
{
    Moment moment;
    moment.date = DateTime::DateOf(now);
    moment.timeOfDay = DateTime::TimeOf(now);
    moment.minuteOfDay = MinuteOfDay(now);
    moment.minute = qint64(moment.date) * MinutesPerDay + moment.minuteOfDay;
    return moment;
}

void Scheduler::Start(TDateTime now)
{
    FStartUpMinute = MomentOf(now).minute;
    FLastAlarmMinute = NoMinute;
    FLastIntervalMinute = NoMinute;
    FSettledMinute = NoMinute;
}

void Scheduler::SettingsChanged()
{
    FSettledMinute = NoMinute;
}

void Scheduler::Tick(TDateTime now)
{
    const Moment moment = MomentOf(now);
    if (moment.minute == FSettledMinute)
        return;
    // Nothing is acted on in the minute the program started.
    if (moment.minute == FStartUpMinute)
        return;
    FStartUpMinute = NoMinute;

    if (AlarmRings(moment)) {
        const QString prefix = GatherDueEvents(moment);
        FLastAlarmMinute = moment.minute;
        FLastIntervalMinute = moment.minute;
        FHost.Say(true, prefix);
        if (FHost.PopupsChecked())
            FHost.ShowPopup(AlarmPopupText);
    } else {
        const QString prefix = GatherDueEvents(moment);
        if (IntervalDue(moment)) {
            FLastIntervalMinute = moment.minute;
            FHost.Say(false, prefix);
        } else if (!prefix.isEmpty()) {
            FHost.Say(false, prefix);
        }
    }
    // Left open when a tick ends in an exception, so that the next tick
    // finishes what this one could not.
    FSettledMinute = EventsStillToCome(moment) ? NoMinute : moment.minute;
}

bool Scheduler::SpeaksInMinuteOf(TDateTime moment) const
{
    const Moment at = MomentOf(moment);
    if (at.minute == FStartUpMinute)
        return false;
    if (AlarmRings(at) || IntervalDue(at))
        return true;
    for (int i = 0; i < FHost.EventCount(); ++i) {
        const SEVENT& event = *FHost.EventAt(i);
        if (!event.File.isEmpty() && PendingIn(event, at))
            return true;
    }
    return false;
}

bool Scheduler::AlarmRings(const Moment& moment) const
{
    // Once a day: a ring in this very minute of this day is the only one barred.
    return FHost.AlarmChecked() && AlarmMinuteOfDay(FHost.AlarmText()) == moment.minuteOfDay
           && FLastAlarmMinute != moment.minute;
}

bool Scheduler::IntervalDue(const Moment& moment) const
{
    const int interval = ChoiceLists::IntervalMinutes(FHost.IntervalItemIndex());
    return interval != 0 && moment.minute != FLastIntervalMinute && moment.minuteOfDay % interval == 0;
}

// The event's time of day is in the minute and it has not fired at that
// time on that day. Only the time of day of SEVENT::Time counts: its date is
// the day it was loaded or edited. LastFired holds the day of its last fire
// plus its time of day, so an edit to another time of day re-arms it.
bool Scheduler::PendingIn(const SEVENT& event, const Moment& moment)
{
    const TDateTime time = DateTime::TimeOf(event.Time);
    return MinuteOfDay(time) == moment.minuteOfDay && event.LastFired != moment.date + time;
}

// An event whose seconds (written by hand in the file) are still ahead in
// the minute keeps the minute open.
bool Scheduler::EventsStillToCome(const Moment& moment) const
{
    for (int i = 0; i < FHost.EventCount(); ++i) {
        const SEVENT& event = *FHost.EventAt(i);
        if (PendingIn(event, moment) && DateTime::TimeOf(event.Time) > moment.timeOfDay)
            return true;
    }
    return false;
}

QString Scheduler::GatherDueEvents(const Moment& moment)
{
    QString prefix;
    while (SEVENT* event = NextDueEvent(moment)) {
        if (!event->File.isEmpty())
            prefix += event->File + QLatin1Char('|');
        if (FHost.PopupsChecked())
            FHost.ShowPopup(event->Desc);
    }
    if (!prefix.isEmpty())
        prefix.chop(1);
    return prefix;
}

SEVENT* Scheduler::NextDueEvent(TDateTime now)
{
    return NextDueEvent(MomentOf(now));
}

SEVENT* Scheduler::NextDueEvent(const Moment& moment)
{
    for (int i = 0; i < FHost.EventCount(); ++i) {
        SEVENT* event = FHost.EventAt(i);
        if (!PendingIn(*event, moment))
            continue;
        const TDateTime time = DateTime::TimeOf(event->Time);
        if (time > moment.timeOfDay)
            continue;
        event->LastFired = moment.date + time;
        return event;
    }
    return nullptr;
}
