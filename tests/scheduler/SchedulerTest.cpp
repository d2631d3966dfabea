/*
 * Drives the scheduler against a recording host and a clock that stands still until the test moves
 * it, so a whole day passes without waiting. A scenario is turned into host settings and dated
 * events; then the clock is stepped second by second, with a tick at each step, and the host's log
 * of popups and announcements is compared with the expected lines. The clock has to be moved
 * before each tick, and the host's memories set before the first one. Two further tests call the
 * scheduler directly, for the search of due events and for a popup that throws, and one checks the
 * interval table without host or clock.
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

constexpr qint64 MSecsPerDay = 86400000;

// A moment is a count of days in a double, so most seconds have no exact value. Rounding, not
// truncating, keeps a moment that lies a hair below a whole millisecond from losing that
// millisecond.
qint64 ToMsecs(TDateTime value) { return std::llround(value * double(MSecsPerDay)); }
TDateTime FromMsecs(qint64 msecs) { return double(msecs) / double(MSecsPerDay); }

// The installed clock reads FNow through this, so it must be taken out in TearDown, before the
// fixture is destroyed; otherwise a later test would read a dead object.
class ClockFixture : public ::testing::Test {
protected:
    void SetNow(TDateTime value)
    {
        FNow = value;
        DateTime::SetClock([this] { return FNow; });
    }
    void TearDown() override { DateTime::SetClock({}); }

    TDateTime FNow = 0.0;
};

struct EventSpec {
    const char* time;   // time of day; the date is the day the run starts
    const char* desc;
    const char* file;
};

struct Change {
    const char* at;     // "dd.mm.yyyy hh:nn:ss"; applied before the first tick at or after it
    std::function<void(RecordingHost&)> apply;
};

// Events, expected lines and changes may each be empty; an empty expected list demands a run with
// no popup and no announcement.
struct Scenario {
    const char* name;
    const char* start;  // the moment start-up ends
    const char* end;    // the last tick
    // Index into the interval list, not minutes: 0 is no interval, 1 is one minute, 7 is 15
    // minutes and 10 is an hour.
    int intervalItem;
    bool alarm;
    const char* alarmText;
    bool popups;
    std::vector<EventSpec> events;
    // Lines of the host's log: day of the month, time, then the call with its popup text or its
    // sound files in brackets, the files parted by a bar.
    std::vector<const char*> expected;
    // Must be in order of time, because the run walks them once from front to back.
    std::vector<Change> changes = {};
};

class SchedulerScenario : public ClockFixture {
protected:
    // Starts up as the main window does (FLastAlarm 0, FLastMinute the minute
    // of the start), then ticks 2 ms after every whole second until the end.
    QStringList Run(const Scenario& scenario)
    {
        const TDateTime start = DateTime::StrToDateTime(QString::fromUtf8(scenario.start));
        const TDateTime end = DateTime::StrToDateTime(QString::fromUtf8(scenario.end));
        SetNow(start);

        host.intervalItemIndex = scenario.intervalItem;
        host.alarmChecked = scenario.alarm;
        host.alarmText = QString::fromUtf8(scenario.alarmText);
        host.popupsChecked = scenario.popups;
        for (const EventSpec& wanted : scenario.events) {
            SEVENT event;
            // The seconds are added to make a full time, and the start's date is added to that. An
            // event of 06:00 in a run started at 10:00 is therefore already past when the run
            // begins.
            event.Time = DateTime::DateOf(start) + DateTime::StrToDateTime(QString::fromUtf8(wanted.time) + QStringLiteral(":00"));
            event.Desc = QString::fromUtf8(wanted.desc);
            event.File = QString::fromUtf8(wanted.file);
            host.events.push_back(event);
        }
        host.lastAlarm = 0.0;
        int hour, minute, second, msec;
        DateTime::DecodeTime(start, hour, minute, second, msec);
        // Without this the minute of the start could count as new: a run started at 12:00:30 with
        // an hourly interval must stay silent until 13:00.
        host.lastMinute = minute;

        // Parsed once up front, as a run over a day makes more than 86,000 ticks.
        std::vector<qint64> changeTimes;
        for (const Change& change : scenario.changes)
            changeTimes.push_back(ToMsecs(DateTime::StrToDateTime(QString::fromUtf8(change.at))));
        size_t nextChange = 0;

        Scheduler scheduler(host);
        const qint64 endMsecs = ToMsecs(end);
        // The first tick falls in the second after the start: 12:00:30 gives 12:00:31.002. With an
        // end of 13:00:30 the last one is at 13:00:29.002. The count is kept in whole
        // milliseconds, so no rounding error builds up over the run.
        for (qint64 t = (ToMsecs(start) / 1000 + 1) * 1000 + 2; t <= endMsecs; t += 1000) {
            // Changes are applied while the clock still shows the previous tick, so one that reads
            // the date gets the date of a second earlier. A change at 10:05:30 is seen by the tick
            // of 10:05:30.002.
            while (nextChange < scenario.changes.size() && changeTimes[nextChange] <= t)
                scenario.changes[nextChange++].apply(host);
            SetNow(FromMsecs(t));
            scheduler.Tick();
        }
        return host.log;
    }

    RecordingHost host;
};

// Popup texts hold Cyrillic letters, so both sides of the comparison are decoded as UTF-8.
QStringList Expected(const std::vector<const char*>& lines)
{
    QStringList list;
    for (const char* line : lines)
        list << QString::fromUtf8(line);
    return list;
}

} // namespace

// Whole runs, tick by tick, of the cases where the three memories and the
// order of alarm, events, Say and popups decide what is heard and seen; each
// would catch a memory that is reset, compared or set at the wrong place.
TEST_F(SchedulerScenario, WholeRuns)
{
    // Rows differ in one condition where they can, so that a failure points to it: the mail event
    // stays silent on the second day, and fires again only in the row that gives it a new Time.
    // Intervals count from midnight, not from the start: a start at 10:07:10 with 15 minutes
    // speaks first at 10:15, which is minute 615, or 41 times 15.
    const std::vector<Scenario> scenarios = {
        {"started in the minute of the alarm and of an event: nothing until the next hour",
         "19.12.2026 12:00:30", "19.12.2026 13:00:30", 10, true, "12:00", true,
         {{"12:00", "Обед", "lunch.wav"}},
         {"19 13:00:00 say []"}},
        {"interval of 15 minutes, counted from midnight, once per multiple",
         "19.12.2026 10:07:10", "19.12.2026 11:00:59", 7, false, "00:00", false, {},
         {"19 10:15:00 say []", "19 10:30:00 say []", "19 10:45:00 say []", "19 11:00:00 say []"}},
        {"midnight before any interval announcement or alarm of the run is silent",
         "19.12.2026 23:10:10", "20.12.2026 01:00:30", 10, false, "00:00", false, {},
         {"20 01:00:00 say []"}},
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
        {"the alarm stays silent at the same time on the next day",
         "19.12.2026 06:59:30", "20.12.2026 07:01:30", 0, true, "07:00", false, {},
         {"19 07:00:00 say alarm []"}},
        {"alarm 00:00 in a fresh run does not ring",
         "19.12.2026 23:59:30", "20.12.2026 00:01:00", 0, true, "00:00", false, {},
         {}},
        {"alarm 00:00 rings once the alarm has rung at another time",
         "19.12.2026 06:59:30", "20.12.2026 00:00:30", 0, true, "07:00", false, {},
         {"19 07:00:00 say alarm []", "20 00:00:00 say alarm []"},
         {{"19.12.2026 12:00:00", [](RecordingHost& h) { h.alarmText = QStringLiteral("00:00"); }}}},
        {"an alarm text with a blank first hour digit never rings",
         "19.12.2026 06:59:30", "19.12.2026 07:01:30", 0, true, " 7:00", true, {},
         {}},
        {"the alarm box unticked: no ring at the alarm time",
         "19.12.2026 06:59:30", "19.12.2026 07:01:30", 0, false, "07:00", true, {},
         {}},
        {"a change of interval takes effect at the next tick",
         "19.12.2026 10:00:30", "19.12.2026 10:06:30", 0, false, "00:00", false, {},
         {"19 10:05:30 say []", "19 10:06:00 say []"},
         {{"19.12.2026 10:05:30", [](RecordingHost& h) { h.intervalItemIndex = 1; }}}},
        {"an event that has fired does not fire again on the next day",
         "19.12.2026 07:59:30", "20.12.2026 08:00:30", 0, false, "00:00", false,
         {{"08:00", "Почта", "mail.wav"}},
         {"19 08:00:00 say [mail.wav]"}},
        {"an event whose time had passed when it was loaded fires on the next day",
         "19.12.2026 10:00:30", "20.12.2026 06:00:30", 0, false, "00:00", false,
         {{"06:00", "Пробежка", "run.wav"}},
         {"20 06:00:00 say [run.wav]"}},
        {"a new Time from the editor re-arms a fired event",
         "19.12.2026 07:59:30", "20.12.2026 08:00:30", 0, false, "00:00", false,
         {{"08:00", "Почта", "mail.wav"}},
         {"19 08:00:00 say [mail.wav]", "20 08:00:00 say [mail.wav]"},
         {{"20.12.2026 07:00:00", [](RecordingHost& h) {
              // The new Time carries the date of the 20th and so differs from the LastFired of the
              // 19th, although the time of day is the same.
              h.events[0].Time = DateTime::Date() + DateTime::EncodeTime(8, 0, 0);
          }}}},
    };

    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A fresh host for each row, or the log, events and marks of the row before would carry
        // over.
        host = RecordingHost();
        EXPECT_EQ(Run(scenario), Expected(scenario.expected));
    }
}

// Would catch an interval table that is off by one or lets an index past
// either end through.
TEST(ChoiceListsIntervalMinutes, ItemIndexToMinutes)
{
    const int expected[] = {0, 1, 2, 3, 4, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 720};
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(ChoiceLists::IntervalMinutes(index), expected[index]) << "item " << index;
    // Both ends answer 0, the same as the item for no interval.
    EXPECT_EQ(ChoiceLists::IntervalMinutes(-1), 0);
    EXPECT_EQ(ChoiceLists::IntervalMinutes(16), 0);
    // Each interval must divide the 1440 minutes of a day, or the gap across midnight would differ
    // from the others. Item 0 is left out because a remainder by zero is undefined.
    for (int index = 1; index < 16; ++index)
        EXPECT_EQ(1440 % expected[index], 0) << expected[index];
}

// Would catch a search that returns an event twice, skips the list order,
// fires an event dated later than now, or fires one already fired at its Time.
TEST_F(ClockFixture, NextDueEventWalksTheListOnce)
{
    const TDateTime today = DateTime::EncodeDate(2026, 12, 19);
    SetNow(today + DateTime::EncodeTime(8, 0, 20));
    RecordingHost host;
    const auto add = [&](TDateTime time, const char* desc, TDateTime lastFired = 0.0) {
        SEVENT event;
        event.Time = time;
        event.Desc = QString::fromUtf8(desc);
        event.LastFired = lastFired;
        host.events.push_back(event);
    };
    // Now is 08:00:20, so an event of 08:00 is still due 20 seconds into its minute. The entries
    // around it each miss in one way: a later minute, a later date, or a LastFired equal to Time.
    const TDateTime eight = today + DateTime::EncodeTime(8, 0, 0);
    add(eight, "first");
    add(today + DateTime::EncodeTime(8, 1, 0), "next minute");
    add(eight + 1.0, "tomorrow");
    add(eight, "fired", eight);
    add(eight - 1.0, "yesterday's date, fired then", eight - 1.0);
    add(eight - 1.0, "yesterday's date, not fired");
    add(eight, "last");

    Scheduler scheduler(host);
    QStringList returned;
    // Ends only if a returned event is not offered again. The pointer leads into the host's list,
    // which must not grow while it is in use.
    while (SEVENT* event = scheduler.NextDueEvent())
        returned << event->Desc;

    EXPECT_EQ(returned, QStringList({"first", "yesterday's date, not fired", "last"}));
    // The mark is the event's own Time, not the moment of firing, 08:00:20; the exact comparison
    // of doubles holds because the value is copied.
    EXPECT_EQ(host.events[0].LastFired, host.events[0].Time);
    // Tomorrow's event stays unmarked, so it can still fire on its day.
    EXPECT_EQ(host.events[2].LastFired, 0.0);
    EXPECT_EQ(scheduler.NextDueEvent(), nullptr);
}

// Would catch a tick that swallows a failing popup, or one that unmarks the
// events it has already fired when it fails.
TEST_F(ClockFixture, FailingPopupEndsTheTickAndKeepsTheMarks)
{
    const TDateTime today = DateTime::EncodeDate(2026, 12, 19);
    RecordingHost host;
    host.popupsChecked = true;
    host.intervalItemIndex = 10;
    for (const char* desc : {"first", "second"}) {
        SEVENT event;
        event.Time = today + DateTime::EncodeTime(9, 0, 0);
        event.Desc = QString::fromUtf8(desc);
        event.File = QStringLiteral("%1.wav").arg(QString::fromUtf8(desc));
        host.events.push_back(event);
    }
    // Only the first popup throws. The log still holds its line, so the host records a popup
    // before it calls this.
    host.onPopup = [](const QString& text) {
        if (text == QLatin1String("first"))
            throw std::runtime_error("popup failed");
    };
    Scheduler scheduler(host);

    SetNow(today + DateTime::EncodeTime(9, 0, 0, 2));
    EXPECT_THROW(scheduler.Tick(), std::runtime_error);
    EXPECT_EQ(host.events[0].LastFired, host.events[0].Time);
    // The throw left the tick before the second event was reached, so that one is still due a
    // second later.
    EXPECT_EQ(host.events[1].LastFired, 0.0);

    SetNow(today + DateTime::EncodeTime(9, 0, 1, 2));
    scheduler.Tick();
    // The second tick is in the same minute and picks up where the first broke off. The
    // announcement names second.wav alone: first.wav was lost with the failed tick, as its event
    // is already marked.
    EXPECT_EQ(host.log, QStringList({"19 09:00:00 popup [first]", "19 09:00:01 popup [second]",
                                     "19 09:00:01 say [second.wav]"}));
}
