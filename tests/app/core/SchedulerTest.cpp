/*
 * Runs a Scheduler through simulated time and compares what it announces with written-out logs.
 * ClockFixture puts a settable moment behind DateTime, and Reading moves that moment and returns
 * the wall time that the scheduler is given, so the scheduler and the log stamps agree on the
 * time. RecordingHost supplies settings, quiet state and events, and gathers the announcements and
 * popups. SchedulerScenario plays tables of whole runs on top of this, second by second, while the
 * later tests call Tick, Foretell, PlanWake or NextDueEvent directly. A run needs Start before its
 * first Tick, and SettingsChanged after an edit made between ticks.
 */
#include "RecordingHost.h"

#include "ChoiceLists.h"
#include "DateTime.h"
#include "Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Whole milliseconds let Run step and compare times exactly, where adding a second as a fraction
// of a day would gather rounding errors over a long run.
qint64 ToMsecs(TDateTime value)
{
    // The product is rounded, not cut: a double a hair below 07:00:00.000 would otherwise become
    // 06:59:59.999 and fall in the minute before.
    return std::llround(value * double(DateTime::MSecsPerDay));
}
TDateTime FromMsecs(qint64 msecs)
{
    return double(msecs) / double(DateTime::MSecsPerDay);
}

// Takes a date alone as well as a date with a time: "19.12.2026" gives the midnight that the tests
// add EncodeTime to.
TDateTime At(const char* text) { return DateTime::StrToDateTime(QString::fromUtf8(text)); }

// Owns the simulated moment for one test. The clock installed here points back into the fixture,
// so it must not outlive it.
class ClockFixture : public ::testing::Test {
protected:
    void SetNow(TDateTime value)
    {
        FNow = value;
        // The lambda reads FNow at each call and captures this, so DateTime follows later changes
        // of FNow, and TearDown has to take the lambda out before the fixture is destroyed.
        DateTime::SetClock([this] { return FNow; });
    }
    // An empty function replaces the lambda, so that a later test in the same process does not
    // call into a fixture that is gone.
    void TearDown() override { DateTime::SetClock({}); }
    // The clock set to the local time, and its reading (in a zone without offset).
    DateTime::WallTime Reading(TDateTime local)
    {
        // The clock is moved before it is read. Code that asks DateTime during the following Tick,
        // such as RecordingHost::Stamp, then sees the very moment being ticked.
        SetNow(local);
        return DateTime::WallNow();
    }

    TDateTime FNow = 0.0;
};

// Holds only pointers, here to string literals; MakeEvent copies the texts into the event, so a
// row need not outlive that call.
struct EventRow {
    const char* time;   // "h:nn" or "h:nn:ss"; the date is the day the run starts
    const char* desc;
    const char* file;
};

// Puts the row's time of day on the given date. LastFired is left at its default, which
// FailingPopupEndsTheTickAndKeepsTheMarks expects to be 0.0, the mark of an event that has not
// fired.
SEVENT MakeEvent(TDateTime date, const EventRow& row)
{
    QString time = QString::fromUtf8(row.time);
    // One colon means hours and minutes only: "9:00" becomes "9:00:00", while "9:00:30" has two
    // and keeps its seconds.
    if (time.count(QLatin1Char(':')) == 1)
        time += QStringLiteral(":00");
    SEVENT event;
    event.Time = date + DateTime::StrToDateTime(time);
    event.Desc = QString::fromUtf8(row.desc);
    event.File = QString::fromUtf8(row.file);
    return event;
}

// A scenario's changes must be listed in order of time. Run walks them with one index that only
// goes forward, so an early change placed behind a later one would wait for it.
struct Change {
    const char* at;     // "dd.mm.yyyy hh:nn:ss"; applied before the first tick at or after it
    // Edits the host only; Run itself tells the scheduler afterwards.
    std::function<void(RecordingHost&)> apply;
};

// The tables fill this by position, so the order of the fields is part of every row. A new field
// is best given a default and put last, as changes is, so that rows which leave it out still
// compile.
struct Scenario {
    const char* name;
    const char* start;  // the moment start-up ends
    const char* end;    // the last tick
    // An index into the interval list, not minutes: item 7 is 15 minutes, item 10 is 60, and item
    // 0 is no interval.
    int intervalItem;
    bool alarm;
    const char* alarmText;
    bool popups;
    std::vector<EventRow> events;
    // Log lines as RecordingHost writes them, starting with the day of the month, in the order
    // they must happen.
    std::vector<const char*> expected;
    std::vector<Change> changes = {};
};

// Run adds to the host and never empties it, so a test that plays several scenarios must assign a
// fresh RecordingHost before each one.
class SchedulerScenario : public ClockFixture {
protected:
    // Starts the scheduler as the main window does at the end of start-up,
    // then ticks 2 ms after every whole second until the end. Each change is
    // an edit in the window, which tells the scheduler.
    QStringList Run(const Scenario& scenario)
    {
        const TDateTime start = At(scenario.start);
        SetNow(start);

        host.settings.Constant = scenario.intervalItem;
        host.settings.Alarm = scenario.alarm;
        host.settings.Time = QString::fromUtf8(scenario.alarmText);
        host.settings.Popup = scenario.popups;
        // Each event is dated on the day the run starts, also in runs that go past midnight, so
        // its firing on the 20th shows that the time of day decides and not the date.
        for (const EventRow& wanted : scenario.events)
            host.events.push_back(MakeEvent(DateTime::DateOf(start), wanted));

        std::vector<qint64> changeTimes;
        for (const Change& change : scenario.changes)
            changeTimes.push_back(ToMsecs(At(change.at)));
        size_t nextChange = 0;

        // Created anew in each run, so what it remembers of fired alarms and spoken minutes does
        // not pass from one scenario to the next. It works on the host by reference, and later
        // edits of the host reach it.
        Scheduler scheduler(host);
        scheduler.Start(Reading(start));
        const qint64 endMsecs = ToMsecs(At(scenario.end));
        // The division drops the part of a second and the 1 moves to the next whole one: a start
        // at 06:59:30 gives a first tick at 06:59:31.002. With an end of 07:01:30 the last tick is
        // at 07:01:29.002, because 07:01:30.002 is already past the end.
        for (qint64 t = (ToMsecs(start) / 1000 + 1) * 1000 + 2; t <= endMsecs; t += 1000) {
            // A loop, since several changes may fall between two ticks. A change at 10:05:30.000
            // is applied before the tick at 10:05:30.002, which is why its effect is expected in
            // that same second.
            while (nextChange < scenario.changes.size() && changeTimes[nextChange] <= t) {
                scenario.changes[nextChange++].apply(host);
                // Without this call the scheduler could take the current minute as settled and not
                // look at the settings until the next one.
                scheduler.SettingsChanged();
            }
            scheduler.Tick(Reading(FromMsecs(t)));
        }
        return host.log;
    }

    RecordingHost host;
};

// The lines hold Cyrillic text, so they are converted from UTF-8 explicitly, as the events'
// descriptions are.
QStringList Expected(const std::vector<const char*>& lines)
{
    QStringList list;
    for (const char* line : lines)
        list << QString::fromUtf8(line);
    return list;
}

} // namespace

// Whole runs, tick by tick, of the cases where the memories and the order of
// alarm, events, Say and popups decide what is heard and seen; each would
// catch a memory that is reset, compared or set at the wrong place.
TEST_F(SchedulerScenario, WholeRuns)
{
    // Intervals count from midnight and not from the start: with item 7 a start at 10:07:10 gives
    // 10:15, 10:30 and so on, not 10:22. The minute in which Start is called counts as dealt with,
    // so rows that want something at 07:00 start at 06:59:30. An event's sound is part of the
    // announcement, with several files joined by "|" in list order.
    const std::vector<Scenario> scenarios = {
        {"started in the minute of the alarm and of an event: nothing until the next hour",
         "19.12.2026 12:00:30", "19.12.2026 13:00:30", 10, true, "12:00", true,
         {{"12:00", "Обед", "lunch.wav"}},
         {"19 13:00:00 say []"}},
        {"an event in the start-up minute is passed over that day and fires on the next",
         "19.12.2026 08:00:30", "20.12.2026 08:00:30", 0, false, "00:00", false,
         {{"08:00", "Почта", "mail.wav"}},
         {"20 08:00:00 say [mail.wav]"}},
        {"interval of 15 minutes, counted from midnight, once per multiple",
         "19.12.2026 10:07:10", "19.12.2026 11:00:59", 7, false, "00:00", false, {},
         {"19 10:15:00 say []", "19 10:30:00 say []", "19 10:45:00 say []", "19 11:00:00 say []"}},
        {"midnight is announced before any other announcement of the run",
         "19.12.2026 23:10:10", "20.12.2026 01:00:30", 10, false, "00:00", false, {},
         {"20 00:00:00 say []", "20 01:00:00 say []"}},
        {"midnight after an announcement the minute before is spoken",
         "19.12.2026 23:58:10", "20.12.2026 00:01:30", 1, false, "00:00", false, {},
         {"19 23:59:00 say []", "20 00:00:00 say []", "20 00:01:00 say []"}},
        {"alarm in a minute of the interval: one announcement, with the alarm flag",
         "19.12.2026 06:59:30", "19.12.2026 07:59:59", 10, true, "07:00", true, {},
         {"19 07:00:00 say alarm []", "19 07:00:00 popup [ЗВЕНИТ БУДИЛЬНИК!!!]"}},
        {"alarm and two due events: event popups in list order, Say, then the alarm popup",
         "19.12.2026 06:59:30", "19.12.2026 07:01:30", 0, true, "07:00", true,
         {{"07:00", "Зарядка", "gym.wav"}, {"07:00", "Чай", "tea.wav"}},
         {"19 07:00:00 popup [Зарядка]", "19 07:00:00 popup [Чай]", "19 07:00:00 say alarm [gym.wav|tea.wav]",
          "19 07:00:00 popup [ЗВЕНИТ БУДИЛЬНИК!!!]"}},
        {"popups off: the same announcement and no windows",
         "19.12.2026 06:59:30", "19.12.2026 07:01:30", 0, true, "07:00", false,
         {{"07:00", "Зарядка", "gym.wav"}, {"07:00", "Чай", "tea.wav"}},
         {"19 07:00:00 say alarm [gym.wav|tea.wav]"}},
        {"an event without a sound file fires and shows its popup, and nothing is spoken",
         "19.12.2026 08:29:30", "19.12.2026 08:31:30", 0, false, "00:00", true,
         {{"08:30", "Звонок", ""}},
         {"19 08:30:00 popup [Звонок]"}},
        {"an event with a sound file and no interval: its file, then the time",
         "19.12.2026 08:29:30", "19.12.2026 08:31:30", 0, false, "00:00", false,
         {{"08:30", "Встреча", "meet.wav"}},
         {"19 08:30:00 say [meet.wav]"}},
        {"three events at one time in an interval minute: three popups and one Say, no stray separator",
         "19.12.2026 08:59:30", "19.12.2026 09:01:30", 10, false, "00:00", true,
         {{"09:00", "Без звука", ""}, {"09:00", "Пятиминутка", "five.wav"}, {"09:00", "Обход", "round.wav"}},
         {"19 09:00:00 popup [Без звука]", "19 09:00:00 popup [Пятиминутка]", "19 09:00:00 popup [Обход]",
          "19 09:00:00 say [five.wav|round.wav]"}},
        {"an event written with seconds fires at its second, with the interval at the minute",
         "19.12.2026 08:59:30", "19.12.2026 09:01:30", 10, false, "00:00", true,
         {{"9:00:30", "Ровно", "half.wav"}},
         {"19 09:00:00 say []", "19 09:00:30 popup [Ровно]", "19 09:00:30 say [half.wav]"}},
        {"alarm 00:00 rings in a fresh run",
         "19.12.2026 23:59:30", "20.12.2026 00:01:00", 0, true, "00:00", false, {},
         {"20 00:00:00 say alarm []"}},
        {"an alarm text with a blank first hour digit never rings",
         "19.12.2026 06:59:30", "19.12.2026 07:01:30", 0, true, " 7:00", true, {},
         {}},
        {"the alarm box unticked: no ring at the alarm time",
         "19.12.2026 06:59:30", "19.12.2026 07:01:30", 0, false, "07:00", true, {},
         {}},
        {"a change of interval takes effect at the next tick",
         "19.12.2026 10:00:30", "19.12.2026 10:06:30", 0, false, "00:00", false, {},
         {"19 10:05:30 say []", "19 10:06:00 say []"},
         {{"19.12.2026 10:05:30", [](RecordingHost& h) { h.settings.Constant = 1; }}}},
        {"an event whose time had passed when it was loaded fires on the next day",
         "19.12.2026 10:00:30", "20.12.2026 06:00:30", 0, false, "00:00", false,
         {{"06:00", "Пробежка", "run.wav"}},
         {"20 06:00:00 say [run.wav]"}},
        {"an event committed again at its time in the minute it fired does not fire twice",
         "19.12.2026 07:59:30", "19.12.2026 08:01:30", 0, false, "00:00", false,
         {{"08:00", "Почта", "mail.wav"}},
         {"19 08:00:00 say [mail.wav]"},
         {{"19.12.2026 08:00:20", [](RecordingHost& h) {
              // Only Time is written and LastFired stays, so the event still counts as fired at
              // 08:00 on this day. The clock stands at the previous tick, 08:00:19.002, when a
              // change is applied, so a change placed exactly at midnight would still get the old
              // date from Date().
              h.events[0].Time = DateTime::Date() + DateTime::EncodeTime(8, 0, 0);
          }}}},
        {"an event moved to a later time after it fired fires again that day",
         "19.12.2026 07:59:30", "19.12.2026 09:00:30", 0, false, "00:00", false,
         {{"08:00", "Почта", "mail.wav"}},
         {"19 08:00:00 say [mail.wav]", "19 09:00:00 say [mail.wav]"},
         {{"19.12.2026 08:30:00", [](RecordingHost& h) {
              // LastFired still holds 08:00 of the 19th, which does not cover the new due moment
              // of 09:00, so the event is due once more that day.
              h.events[0].Time = DateTime::Date() + DateTime::EncodeTime(9, 0, 0);
          }}}},
    };

    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Empties the log, events and settings of the scenario before; left in place, its events
        // would fire in this run too.
        host = RecordingHost();
        EXPECT_EQ(Run(scenario), Expected(scenario.expected));
    }
}

// The alarm time changed after a ring: catches a memory that keeps the old
// time armed, one that lets the alarm ring twice in the minute it rang, and
// one that forgets the date.
TEST_F(SchedulerScenario, AlarmTimeChangedAfterARing)
{
    // Returns a change that sets the alarm text. The inner lambda keeps the pointer and not a
    // copy, so the text must live as long as the table; string literals do.
    const auto setAlarm = [](const char* text) {
        return [text](RecordingHost& h) { h.settings.Time = QString::fromUtf8(text); };
    };
    // The ends are chosen to pass the minutes that must stay silent. The second run goes on to
    // 07:00:59 of the 20th, past the old alarm time, and the third to 07:05:59, through the minute
    // that was set for only ten seconds.
    const std::vector<Scenario> scenarios = {
        {"to a later time the same day: rings again there",
         "19.12.2026 06:59:30", "19.12.2026 08:01:00", 0, true, "07:00", false, {},
         {"19 07:00:00 say alarm []", "19 08:00:00 say alarm []"},
         {{"19.12.2026 07:30:00", setAlarm("08:00")}}},
        {"to an earlier time: rings there on the next day, not at the old time",
         "19.12.2026 06:59:30", "20.12.2026 07:01:00", 0, true, "07:00", false, {},
         {"19 07:00:00 say alarm []", "20 06:30:00 say alarm []"},
         {{"19.12.2026 07:30:00", setAlarm("06:30")}}},
        {"away and back within the minute it rang: no second ring that minute",
         "19.12.2026 06:59:30", "19.12.2026 07:06:00", 0, true, "07:00", false, {},
         {"19 07:00:00 say alarm []"},
         {{"19.12.2026 07:00:10", setAlarm("07:05")}, {"19.12.2026 07:00:20", setAlarm("07:00")}}},
        {"ticked off and on again after the ring: the next ring is the next day's",
         "19.12.2026 06:59:30", "20.12.2026 07:00:30", 0, true, "07:00", false, {},
         {"19 07:00:00 say alarm []", "20 07:00:00 say alarm []"},
         {{"19.12.2026 07:00:10", [](RecordingHost& h) { h.settings.Alarm = false; }},
          {"19.12.2026 07:00:20", [](RecordingHost& h) { h.settings.Alarm = true; }}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        host = RecordingHost();
        EXPECT_EQ(Run(scenario), Expected(scenario.expected));
    }
}

// Quiet hours 23:00-07:00 unless a case says otherwise, the desktop's switch
// and «Без звука»: catches a range that does not cross midnight or holds
// its end minute, a zero-length range read as the whole day, an alarm or a
// reminder silenced with the interval, a reminder's sound played though the
// reminders are silent (also beside the alarm), a popup lost to the mute,
// and an announcement silenced by a switch that is then repeated late when
// the switch goes off within its minute.
TEST_F(SchedulerScenario, KeepingQuiet)
{
    // Adds the quiet state to a Scenario. The name is kept here for the trace, so the inner
    // scenario's own name is left empty.
    struct QuietScenario {
        const char* name;
        SQuiet quiet;
        Scenario run;
    };
    // Minutes of the day, 1380 to 420. A start greater than the end makes the range cross
    // midnight; the end is not part of it, so 07:00 is spoken again.
    const SQuiet night{QuietHours(23 * 60, 7 * 60)};
    // The same hours with the reminders' sounds silenced too. The flag counts only inside the
    // hours: pill.wav at 02:15 is not heard, mail.wav at 08:00 is.
    SQuiet nightRemindersSilent = night;
    nightRemindersSilent.RemindersSilent = true;
    SQuiet muted;
    muted.Muted = true;
    // Makes a change that turns the desktop's request for quiet on or off during a run.
    const auto desktop = [](bool asks) { return [asks](RecordingHost& h) { h.quiet.DesktopAsks = asks; }; };
    // In the run that switches the desktop on and off, 10:00 is spoken and not repeated after the
    // switch goes off at 10:00:02. The alarm at 10:45 rings although the desktop asks for quiet.
    // The hour at 11:00 is silenced, and stays unspoken when the switch goes off at 11:00:30,
    // still within its minute; 12:00 is the next heard. Only Muted silences the alarm as well, and
    // even then its popup is shown.
    const std::vector<QuietScenario> scenarios = {
        {"across midnight: silent from 23:00 up to 07:00",
         night,
         {"",
          "19.12.2026 21:59:30",
          "20.12.2026 07:00:30",
          10,
          false,
          "00:00",
          false,
          {},
          {"19 22:00:00 say []", "20 07:00:00 say []"}}},
        {"a range of zero length silences nothing",
         {QuietHours(12 * 60, 12 * 60)},
         {"",
          "19.12.2026 11:59:30",
          "19.12.2026 13:00:30",
          10,
          false,
          "00:00",
          false,
          {},
          {"19 12:00:00 say []", "19 13:00:00 say []"}}},
        {"the alarm inside them rings, and the interval of its minute is not spoken again",
         night,
         {"",
          "20.12.2026 05:59:30",
          "20.12.2026 07:00:30",
          9,
          true,
          "06:30",
          true,
          {},
          {"20 06:30:00 say alarm []", "20 06:30:00 popup [ЗВЕНИТ БУДИЛЬНИК!!!]", "20 07:00:00 say []"}}},
        {"a reminder inside them: its popup and its sound, the interval still silent",
         night,
         {"",
          "20.12.2026 02:14:30",
          "20.12.2026 02:30:30",
          7,
          false,
          "00:00",
          true,
          {{"02:15", "Лекарство", "pill.wav"}},
          {"20 02:15:00 popup [Лекарство]", "20 02:15:00 say [pill.wav]"}}},
        {"reminders silent: inside them the popup only, outside them the sound too",
         nightRemindersSilent,
         {"",
          "20.12.2026 02:14:30",
          "20.12.2026 08:00:30",
          0,
          false,
          "00:00",
          true,
          {{"02:15", "Лекарство", "pill.wav"}, {"08:00", "Почта", "mail.wav"}},
          {"20 02:15:00 popup [Лекарство]", "20 08:00:00 popup [Почта]", "20 08:00:00 say [mail.wav]"}}},
        {"reminders silent beside the alarm: it rings without their sound",
         nightRemindersSilent,
         {"",
          "20.12.2026 06:29:30",
          "20.12.2026 06:31:30",
          0,
          true,
          "06:30",
          true,
          {{"06:30", "Зарядка", "gym.wav"}},
          {"20 06:30:00 popup [Зарядка]", "20 06:30:00 say alarm []", "20 06:30:00 popup [ЗВЕНИТ БУДИЛЬНИК!!!]"}}},
        {"«Без звука»: nothing heard, every popup shown, until it is unticked",
         muted,
         {"",
          "19.12.2026 06:59:30",
          "19.12.2026 08:00:30",
          10,
          true,
          "07:00",
          true,
          {{"07:00", "Зарядка", "gym.wav"}},
          {"19 07:00:00 popup [Зарядка]", "19 07:00:00 popup [ЗВЕНИТ БУДИЛЬНИК!!!]", "19 08:00:00 say []"},
          {{"19.12.2026 07:30:00", [](RecordingHost& h) { h.quiet.Muted = false; }}}}},
        {"the desktop's switch as quiet hours, on and off within announcements' minutes",
         {},
         {"",
          "19.12.2026 09:59:30",
          "19.12.2026 12:00:30",
          10,
          true,
          "10:45",
          false,
          {},
          {"19 10:00:00 say []", "19 10:45:00 say alarm []", "19 12:00:00 say []"},
          {{"19.12.2026 10:00:01", desktop(true)},
           {"19.12.2026 10:00:02", desktop(false)},
           {"19.12.2026 10:30:00", desktop(true)},
           {"19.12.2026 11:00:30", desktop(false)}}}},
        {"the desktop's switch silences the interval in the minute it is turned on",
         {},
         {"",
          "19.12.2026 09:59:30",
          "19.12.2026 10:01:30",
          1,
          false,
          "00:00",
          false,
          {},
          {"19 10:00:00 say []"},
          {{"19.12.2026 10:00:40", desktop(true)}}}},
    };
    for (const QuietScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        host = RecordingHost();
        // Has to follow the new host, which would otherwise reset the quiet state to its default.
        host.quiet = scenario.quiet;
        EXPECT_EQ(Run(scenario.run), Expected(scenario.run.expected));
    }
}

// Days on end without a restart: catches an alarm, an event or an interval
// minute that acts on the first day only, or twice on one day.
TEST_F(SchedulerScenario, EveryDayWithoutARestart)
{
    for (int days : {2, 7}) {
        SCOPED_TRACE(days);
        host = RecordingHost();
        const TDateTime first = At("19.12.2026");
        // For two days this is 05:00 on the 21st: after the last midnight announcement and before
        // the next at 06:00, so each day adds the same nine lines.
        const QString end = DateTime::FormatTimestamp(first + days + DateTime::EncodeTime(5, 0, 0));
        // The scenario keeps only a pointer to the text, so the bytes need a name that lives until
        // Run has returned; a temporary would be gone at the end of its statement.
        const QByteArray endText = end.toUtf8();
        const Scenario scenario = {
            "", "19.12.2026 05:00:30", endText.constData(), 14, true, "07:00", true,
            {{"07:00", "Зарядка", ""}, {"08:30", "Таблетки", "pill.wav"}}, {}};

        QStringList expected;
        for (int day = 0; day < days; ++day) {
            // The day is counted up from 19 without a calendar, which holds only while the run
            // stays within December.
            const QString dd = QString::number(19 + day);
            // Item 14 is 360 minutes, hence 06:00, 12:00, 18:00 and 00:00. The alarm at 07:00 is
            // not on the interval and rings by itself, with an empty prefix because the event
            // beside it has no file.
            expected << dd + " 06:00:00 say []" << dd + " 07:00:00 popup [Зарядка]" << dd + " 07:00:00 say alarm []"
                     << dd + " 07:00:00 popup [ЗВЕНИТ БУДИЛЬНИК!!!]" << dd + " 08:30:00 popup [Таблетки]"
                     << dd + " 08:30:00 say [pill.wav]" << dd + " 12:00:00 say []" << dd + " 18:00:00 say []"
                     << QString::number(20 + day) + " 00:00:00 say []";
        }
        EXPECT_EQ(Run(scenario), expected);
    }
}

// The work of a tick: catches a scheduler that reads the settings and walks
// the events every second, one that stays quiet after an edit or a new
// minute, and one that settles a minute while an event is still to come in it.
TEST_F(ClockFixture, AMinuteIsLookedAtOnceUntilSomethingChanges)
{
    const TDateTime today = At("19.12.2026");
    RecordingHost host;
    host.settings.Alarm = true;
    host.settings.Time = QStringLiteral("18:00");
    host.settings.Constant = 1;
    // None of these is due during the test. They make a walk of the list visible, as it costs at
    // least one counted read for each event.
    for (int n = 0; n < 50; ++n)
        host.events.push_back(MakeEvent(today, {"13:00", "Событие", ""}));
    // Keeps the minute 10:02 open until its thirtieth second, while 10:00 and 10:01 can be settled
    // by their first tick.
    host.events.push_back(MakeEvent(today, {"10:02:30", "С секундами", "late.wav"}));
    Scheduler scheduler(host);
    scheduler.Start(Reading(today + DateTime::EncodeTime(9, 59, 30)));

    const auto tick = [&](int minute, int second) {
        const DateTime::WallTime now = Reading(today + DateTime::EncodeTime(10, minute, second, 2));
        // Reset just before the tick, so the count returned covers this tick alone.
        host.reads = 0;
        scheduler.Tick(now);
        return host.reads;
    };
    EXPECT_GT(tick(0, 0), 50);
    for (int second = 1; second < 60; ++second)
        ASSERT_EQ(tick(0, second), 0) << "10:00:" << second;

    // An edit reopens the settled minute for one look. The first tick at 10:00:59 reads again, the
    // second at the same moment reads nothing, and the log shows that 10:00 was not spoken twice.
    scheduler.SettingsChanged();
    EXPECT_GT(tick(0, 59), 0) << "after an edit";
    EXPECT_EQ(tick(0, 59), 0);
    EXPECT_GT(tick(1, 0), 0) << "a new minute";

    for (int second = 0; second < 30; ++second)
        EXPECT_GT(tick(2, second), 0) << "10:02:" << second << ", an event still to come";
    EXPECT_GT(tick(2, 30), 0);
    EXPECT_EQ(tick(2, 31), 0);
    // The interval speaks at 10:02:00 without waiting for the event, and the event's second then
    // gets an announcement of its own.
    EXPECT_EQ(host.log, QStringList({"19 10:00:00 say []", "19 10:01:00 say []", "19 10:02:00 say []",
                                     "19 10:02:30 say [late.wav]"}));
}

// What is made ready a second ahead: catches a forecast that disagrees with
// what the tick then does.
TEST_F(ClockFixture, ForetellAgreesWithTheTick)
{
    const TDateTime today = At("19.12.2026");
    struct Case {
        const char* name;
        int intervalItem;
        const char* alarmText;
        EventRow event;
        const char* at;
        Forecast expected;
    };
    // The start below is at 10:00:30, so the last row asks about the start-up minute, where the
    // interval, the alarm and the event would all be due and none may speak. An event without a
    // file is no reason to speak, so its forecast is silent although the event fires.
    const std::vector<Case> cases = {
        {"nothing due", 7, "07:00", {"12:00", "E", "e.wav"}, "19.12.2026 10:01:00", {false, false, ""}},
        {"an interval minute", 7, "07:00", {"12:00", "E", "e.wav"}, "19.12.2026 10:15:00", {true, false, ""}},
        {"the alarm with an event", 0, "10:01", {"10:01", "E", "e.wav"}, "19.12.2026 10:01:00", {true, true, "e.wav"}},
        {"an event's second", 0, "07:00", {"10:01:40", "E", "e.wav"}, "19.12.2026 10:01:40", {true, false, "e.wav"}},
        {"an event without a file", 0, "07:00", {"10:01", "E", ""}, "19.12.2026 10:01:00", {false, false, ""}},
        {"the start-up minute", 1, "10:00", {"10:00", "E", "e.wav"}, "19.12.2026 10:00:00", {false, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.settings.Alarm = true;
        host.settings.Time = QString::fromUtf8(c.alarmText);
        host.settings.Constant = c.intervalItem;
        host.events.push_back(MakeEvent(today, c.event));
        Scheduler scheduler(host);
        scheduler.Start(Reading(today + DateTime::EncodeTime(10, 0, 30)));

        const TDateTime at = At(c.at);
        const qint64 instant = Reading(at).utcMsecs;
        // Asked before the tick, and must leave no mark: had the forecast used up the alarm, the
        // event or the minute, the tick below would stay silent and the comparison of the log
        // would fail.
        const Forecast forecast = scheduler.Foretell(instant);
        EXPECT_EQ(forecast.speaks, c.expected.speaks);
        EXPECT_EQ(forecast.alarm, c.expected.alarm);
        EXPECT_EQ(forecast.prefix, c.expected.prefix);
        scheduler.Tick(Reading(at + 2.0 / DateTime::MSecsPerDay));
        // Only the announcements are compared, since a forecast says nothing of popups; the filter
        // drops their lines.
        EXPECT_EQ(
            host.log.filter(QStringLiteral(" say")),
            c.expected.speaks
                ? QStringList{RecordingHost::Stamp()
                              + QStringLiteral(" say%1 [%2]").arg(c.expected.alarm ? " alarm" : "", c.expected.prefix)}
                : QStringList());
        // The tick has marked what it spoke, so the same instant now has nothing left to announce.
        EXPECT_FALSE(scheduler.Foretell(instant).speaks) << "once spoken";
    }
}

// The second before a minute that the desktop's switch silences: catches a
// clock that, once a desktop which announces nothing of its changes (Debian's
// mako) has said "quiet", never asks it again, and one that wakes early for
// a minute that quiet hours or «Без звука» silence whatever the desktop says.
TEST_F(ClockFixture, AMinuteSilencedByTheDesktopAloneIsWokenEarly)
{
    const TDateTime today = At("19.12.2026");
    struct Case {
        const char* name;
        SQuiet quiet;
        bool speaks;
        // Whether the wake-up must come ahead of the announcement. It differs from speaks only
        // when the desktop alone keeps quiet, as its answer may have changed by then.
        bool early;
    };
    SQuiet desktop;
    desktop.DesktopAsks = true;
    SQuiet desktopInQuietHours = desktop;
    // From 09:00 to 11:00, around the 10:00 announcement that is planned below, so the desktop's
    // answer can make no difference to it.
    desktopInQuietHours.Hours = QuietHours(9 * 60, 11 * 60);
    SQuiet desktopMuted = desktop;
    desktopMuted.Muted = true;
    const std::vector<Case> cases = {
        {"nothing keeps quiet", {}, true, true},
        {"the desktop asks", desktop, false, true},
        {"the desktop asks in quiet hours", desktopInQuietHours, false, false},
        {"the desktop asks, and the clock is muted", desktopMuted, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.settings.Constant = 10;
        host.quiet = c.quiet;
        Scheduler scheduler(host);
        scheduler.Start(Reading(today + DateTime::EncodeTime(9, 30, 30)));
        // Two minutes ahead of 10:00, the next multiple of item 10's 60 minutes. The wake-up lies
        // PrepareMsecs before the announcement if there is something to prepare, and exactly on it
        // if not.
        const WakePlan plan = scheduler.PlanWake(Reading(today + DateTime::EncodeTime(9, 58, 0)));
        EXPECT_EQ(plan.forecast.speaks, c.speaks);
        EXPECT_EQ(plan.forecast.silencedByDesktop, c.early && !c.speaks);
        EXPECT_EQ(plan.next - plan.wakeAt, c.early ? Scheduler::PrepareMsecs : 0);
        // Planning again in the last second must say to prepare now, in the same cases that were
        // given the early wake-up.
        const WakePlan last = scheduler.PlanWake(Reading(today + DateTime::EncodeTime(9, 59, 59)));
        EXPECT_EQ(last.prepare, c.early) << "the second before";
    }
}

// Would catch an interval table that is off by one or lets an index past
// either end through.
TEST(ChoiceListsIntervalMinutes, ItemIndexToMinutes)
{
    const int expected[] = {0, 1, 2, 3, 4, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 720};
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(ChoiceLists::IntervalMinutes(index), expected[index]) << "item " << index;
    EXPECT_EQ(ChoiceLists::IntervalMinutes(-1), 0);
    EXPECT_EQ(ChoiceLists::IntervalMinutes(16), 0);
    // Each interval divides the day evenly, so counting from midnight leaves no short step before
    // the next midnight; 7 minutes, for instance, would leave 5 over. Item 0 is left out because
    // it would divide by zero.
    for (int index = 1; index < 16; ++index)
        EXPECT_EQ(1440 % expected[index], 0) << expected[index];
}

// Would catch a search that returns an event twice, skips the list order,
// lets the date of Time matter, fires one already fired today, or fires one
// whose seconds are still ahead.
TEST_F(ClockFixture, NextDueEventWalksTheListOnce)
{
    const TDateTime today = At("19.12.2026");
    const TDateTime now = today + DateTime::EncodeTime(8, 0, 20);
    RecordingHost host;
    // Builds the event by hand, because the cases need dates other than today and a LastFired of
    // their own, which MakeEvent does not offer.
    const auto add = [&](TDateTime time, const char* desc, TDateTime lastFired = 0.0) {
        SEVENT event;
        event.Time = time;
        event.Desc = QString::fromUtf8(desc);
        event.LastFired = lastFired;
        host.events.push_back(event);
    };
    const TDateTime eight = DateTime::EncodeTime(8, 0, 0);
    add(today + eight, "first");
    add(today + DateTime::EncodeTime(8, 1, 0), "next minute");
    add(today + 1.0 + eight, "tomorrow's date");
    add(today + eight, "fired today", today + eight);
    add(today - 1.0 + eight, "fired yesterday", today - 1.0 + eight);
    add(today + DateTime::EncodeTime(8, 0, 30), "seconds ahead");
    add(today + eight, "last");

    // Start is not called, so no start-up minute hides the events due at 08:00.
    Scheduler scheduler(host);
    QStringList returned;
    // The loop ends only because NextDueEvent marks each event before returning it; without the
    // mark the first one would come back for ever.
    while (SEVENT* event = scheduler.NextDueEvent(Reading(now)))
        returned << event->Desc;

    EXPECT_EQ(returned, QStringList({"first", "tomorrow's date", "fired yesterday", "last"}));
    EXPECT_EQ(host.events[0].LastFired, today + eight);
    // The mark is today's date with the event's time of day, 08:00:00: neither tomorrow's date
    // from Time nor the 08:00:20 at which it was found.
    EXPECT_EQ(host.events[2].LastFired, today + eight);
    EXPECT_EQ(host.events[1].LastFired, 0.0);
    EXPECT_EQ(scheduler.NextDueEvent(Reading(now)), nullptr);
}

// Would catch a tick that swallows a failing popup, one that unmarks the
// events it has already fired when it fails, or one that settles the minute
// it could not finish.
TEST_F(ClockFixture, FailingPopupEndsTheTickAndKeepsTheMarks)
{
    const TDateTime today = At("19.12.2026");
    RecordingHost host;
    host.settings.Popup = true;
    host.settings.Constant = 10;
    host.events.push_back(MakeEvent(today, {"9:00", "first", "first.wav"}));
    host.events.push_back(MakeEvent(today, {"9:00", "second", "second.wav"}));
    // RecordingHost writes the popup to the log before it calls this, so the popup that fails
    // still appears there.
    host.onPopup = [](const QString& text) {
        if (text == QLatin1String("first"))
            throw std::runtime_error("popup failed");
    };
    Scheduler scheduler(host);
    scheduler.Start(Reading(today + DateTime::EncodeTime(8, 59, 30)));

    EXPECT_THROW(scheduler.Tick(Reading(today + DateTime::EncodeTime(9, 0, 0, 2))), std::runtime_error);
    // The first event was marked before its popup was shown, so the failure does not bring it
    // back; the second was not reached yet.
    EXPECT_EQ(host.events[0].LastFired, today + DateTime::EncodeTime(9, 0, 0));
    EXPECT_EQ(host.events[1].LastFired, 0.0);

    scheduler.Tick(Reading(today + DateTime::EncodeTime(9, 0, 1, 2)));
    // The next tick goes on with the second event. The one Say at 09:00:01 also serves the
    // interval's hour, and first.wav is not in it because its event is already marked as fired.
    EXPECT_EQ(host.log, QStringList({"19 09:00:00 popup [first]", "19 09:00:01 popup [second]",
                                     "19 09:00:01 say [second.wav]"}));
}
