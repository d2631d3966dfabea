#include "Scheduler.h"

#include "ChoiceLists.h"

const QString Scheduler::AlarmPopupText = QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!");

Scheduler::Scheduler(SchedulerHost& host)
    : FHost(host)
{
}

void Scheduler::Tick()
{
    // One reading serves the whole tick, so the minute tested and the moment
    // remembered for the alarm are the same instant.
    const TDateTime now = DateTime::Now();
    int hour, minute, second, msec;
    DateTime::DecodeTime(now, hour, minute, second, msec);

    // Nothing is acted on in the minute the program started.
    if (minute == FHost.LastMinute())
        return;
    FHost.SetLastMinute(-1);

    const int minuteOfDay = hour * 60 + minute;

    if (AlarmRings(now)) {
        const QString prefix = GatherDueEvents();
        FHost.SetLastAlarm(now);
        FLastIntervalMinute = minuteOfDay;
        FHost.Say(true, prefix);
        if (FHost.PopupsChecked())
            FHost.ShowPopup(AlarmPopupText);
        return;
    }

    const QString prefix = GatherDueEvents();
    const int interval = ChoiceLists::IntervalMinutes(FHost.IntervalItemIndex());
    if (interval != 0 && minuteOfDay != FLastIntervalMinute && minuteOfDay % interval == 0) {
        FLastIntervalMinute = minuteOfDay;
        FHost.Say(false, prefix);
    } else if (!prefix.isEmpty()) {
        FHost.Say(false, prefix);
    }
}

bool Scheduler::AlarmRings(TDateTime now) const
{
    if (!FHost.AlarmChecked())
        return false;
    const QString alarmText = FHost.AlarmText();
    if (DateTime::FormatHourMinute(now) != alarmText)
        return false;
    // Rung already at this alarm text, today or on an earlier day of the run.
    return DateTime::FormatHourMinute(FHost.LastAlarm()) != alarmText;
}

QString Scheduler::GatherDueEvents()
{
    QString prefix;
    while (SEVENT* event = NextDueEvent()) {
        if (!event->File.isEmpty())
            prefix += event->File + QLatin1Char('|');
        if (FHost.PopupsChecked())
            FHost.ShowPopup(event->Desc);
    }
    if (!prefix.isEmpty())
        prefix.chop(1);
    return prefix;
}

SEVENT* Scheduler::NextDueEvent()
{
    const TDateTime now = DateTime::Now();
    const QString currentHourMinute = DateTime::FormatHourMinute(now);
    for (int i = 0; i < FHost.EventCount(); ++i) {
        SEVENT* event = FHost.EventAt(i);
        if (event->Time > now)
            continue;
        if (event->Time == event->LastFired)
            continue;
        if (DateTime::FormatHourMinute(event->Time) == currentHourMinute) {
            event->LastFired = event->Time;
            return event;
        }
    }
    return nullptr;
}
