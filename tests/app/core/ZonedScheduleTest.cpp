// The scheduler run as the program runs it, asleep between the wake-ups it
// plans, on a clock of real instants shown through a real zone: the nights
// daylight saving begins and ends, steps of the wall clock, a resume and a
// change of zone. Each announcement is logged with its local time and zone.
#include "RecordingHost.h"

#include "DateTime.h"
#include "Scheduler.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;

// "dd.mm.yyyy hh:nn" in UTC.
qint64 Utc(const char* text)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy HH:mm"));
    time.setTimeZone(QTimeZone::utc());
    return time.toMSecsSinceEpoch();
}

// "dd hh:nn:ss ZONE" of an instant through the zone of TZ.
QString LocalStamp(qint64 utcMsecs)
{
    const time_t seconds = time_t(utcMsecs / 1000);
    tm fields{};
    localtime_r(&seconds, &fields);
    char text[64];
    std::strftime(text, sizeof text, "%d %H:%M:%S %Z", &fields);
    return QString::fromLatin1(text);
}

// A change of the wall clock while the program sleeps: at the instant the
// clock then shows, it moves by some milliseconds, or the zone changes.
struct Step {
    qint64 at;
    qint64 by;
    const char* zone = nullptr;
};

class ZonedHost : public RecordingHost {
public:
    explicit ZonedHost(const qint64& now)
        : FNow(now)
    {
    }

    void Say(bool alarm, const QString& prefix) override
    {
        log << LocalStamp(FNow)
                   + QStringLiteral(" say%1 [%2]").arg(alarm ? QStringLiteral(" alarm") : QString(), prefix);
    }
    void ShowPopup(const QString&) override {}

private:
    const qint64& FNow;
};

void UseZone(const char* zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

// One run of the scheduler from start to end: a wake-up at start, then one
// 1 ms after each instant the scheduler plans, and one at once after each
// step (the timer cancelled). Sounds made ready are logged like the
// announcements they foretell.
class SleepingRun {
public:
    SleepingRun(qint64& now, int intervalItem, const char* alarm,
                const std::vector<std::pair<const char*, const char*>>& events)
        : FNow(now)
        , host(now)
    {
        host.settings.Constant = intervalItem;
        host.settings.Alarm = alarm != nullptr;
        host.settings.Time = QString::fromLatin1(alarm ? alarm : "00:00");
        for (const auto& [time, file] : events) {
            SEVENT event;
            event.Time = DateTime::EncodeDate(2026, 1, 1) + DateTime::StrToDateTime(QString::fromLatin1(time));
            event.Desc = QStringLiteral("E");
            event.File = QString::fromLatin1(file);
            host.events.push_back(event);
        }
    }

    void Run(qint64 start, qint64 end, const std::vector<Step>& steps = {})
    {
        FNow = start;
        scheduler.Start(DateTime::WallNow());
        qint64 wake = start;
        size_t step = 0;
        for (;;) {
            if (step < steps.size() && steps[step].at <= wake) {
                FNow = steps[step].at + steps[step].by;
                if (steps[step].zone)
                    UseZone(steps[step].zone);
                ++step;
            } else if (wake <= end) {
                FNow = wake + 1;
            } else {
                break;
            }
            ++wakes;
            const DateTime::WallTime now = DateTime::WallNow();
            scheduler.Tick(now);
            const WakePlan plan = scheduler.PlanWake(now);
            if (plan.prepare)
                prepared << LocalStamp(plan.next)
                                + QStringLiteral(" say%1 [%2]")
                                      .arg(plan.forecast.alarm ? " alarm" : "", plan.forecast.prefix);
            wake = plan.wakeAt;
        }
    }

private:
    qint64& FNow;

public:
    ZonedHost host;
    Scheduler scheduler{host};
    QStringList prepared;
    int wakes = 0;
};

// The instant clock of the runs, and TZ restored after each test.
class ZonedSchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ"))
            FSavedZone = zone;
        DateTime::SetInstantClock([this] { return FNow; });
    }
    void TearDown() override
    {
        DateTime::SetInstantClock({});
        if (FSavedZone)
            setenv("TZ", FSavedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    qint64 FNow = 0;

private:
    std::optional<std::string> FSavedZone;
};

QStringList Lines(const std::vector<const char*>& lines)
{
    QStringList list;
    for (const char* line : lines)
        list << QString::fromUtf8(line);
    return list;
}

} // namespace

// Both nights of daylight saving, in a zone that has it and in one that has
// not, with the interval "1 час", an alarm and an event in the hour that is
// doubled or skipped: catches an interval remembered by its local minute
// (the second 02:00 silent), an alarm or event remembered by instant (rung
// twice in the doubled hour), one that a skipped hour loses, and sound made
// ready for another moment or another first file than what then plays.
TEST_F(ZonedSchedule, DaylightSavingNights)
{
    struct Case {
        const char* name;
        const char* zone;
        const char* from; // UTC
        const char* to;
        const char* event;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"Berlin, autumn: both 02:00 speak, the alarm and the event once",
         "Europe/Berlin",
         "24.10.2026 23:30",
         "25.10.2026 03:30",
         "2:45:00",
         {"25 02:00:00 CEST say []", "25 02:30:00 CEST say alarm []", "25 02:45:00 CEST say [e.wav]",
          "25 02:00:00 CET say []", "25 03:00:00 CET say []", "25 04:00:00 CET say []"}},
        {"Berlin, spring: the alarm and the event at the first minute after the gap",
         "Europe/Berlin",
         "28.03.2026 23:30",
         "29.03.2026 02:30",
         "2:15:00",
         {"29 01:00:00 CET say []", "29 03:00:00 CEST say alarm [e.wav]", "29 04:00:00 CEST say []"}},
        {"Moscow, the autumn date: an ordinary night",
         "Europe/Moscow",
         "24.10.2026 22:30",
         "25.10.2026 01:30",
         "2:45:00",
         {"25 02:00:00 MSK say []", "25 02:30:00 MSK say alarm []", "25 02:45:00 MSK say [e.wav]",
          "25 03:00:00 MSK say []", "25 04:00:00 MSK say []"}},
        {"Moscow, the spring date: an ordinary night",
         "Europe/Moscow",
         "28.03.2026 22:30",
         "29.03.2026 01:30",
         "2:15:00",
         {"29 02:00:00 MSK say []", "29 02:15:00 MSK say [e.wav]", "29 02:30:00 MSK say alarm []",
          "29 03:00:00 MSK say []", "29 04:00:00 MSK say []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseZone(c.zone);
        SleepingRun run(FNow, 10, "02:30", {{c.event, "e.wav"}});
        run.Run(Utc(c.from), Utc(c.to));
        EXPECT_EQ(run.host.log, Lines(c.expected));
        EXPECT_EQ(run.prepared, run.host.log) << "made ready a second before, for what then plays";
    }
}

// Both nights of daylight saving inside quiet hours, in Berlin, with the
// interval "30 мин", the alarm at 02:30 and an event at 02:45: catches quiet
// hours kept by real time (the second 02:00 or 02:30 spoken, or the hour
// after the range silent), and an alarm or event that the range or the gap
// loses.
TEST_F(ZonedSchedule, DaylightSavingNightsInQuietHours)
{
    struct Case {
        const char* name;
        const char* from; // UTC
        const char* to;
        QuietHours quiet;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"autumn, quiet 01:30-03:00: both 02:00 and both 02:30 silent but for the alarm, then 03:00",
         "24.10.2026 22:50",
         "25.10.2026 02:30",
         QuietHours(90, 180),
         {"25 01:00:00 CEST say []", "25 02:30:00 CEST say alarm []", "25 02:45:00 CEST say [e.wav]",
          "25 03:00:00 CET say []", "25 03:30:00 CET say []"}},
        {"spring, quiet 01:30-03:30: the alarm and the event at 03:00, after the gap, then 03:30",
         "28.03.2026 23:10",
         "29.03.2026 02:30",
         QuietHours(90, 210),
         {"29 00:30:00 CET say []", "29 01:00:00 CET say []", "29 03:00:00 CEST say alarm [e.wav]",
          "29 03:30:00 CEST say []", "29 04:00:00 CEST say []", "29 04:30:00 CEST say []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseZone("Europe/Berlin");
        SleepingRun run(FNow, 9, "02:30", {{"2:45:00", "e.wav"}});
        run.host.quiet.Hours = c.quiet;
        run.Run(Utc(c.from), Utc(c.to));
        EXPECT_EQ(run.host.log, Lines(c.expected));
        EXPECT_EQ(run.prepared, run.host.log) << "made ready a second before, for what then plays";
    }
}

// Steps of the wall clock on an ordinary day in Berlin (UTC+1), the alarm
// at 10:18 unless a case says otherwise and an event at 11:00: catches a
// correction of seconds that repeats a minute or the alarm (cutting off what
// plays), a step back of an hour that stays silent or rings again, a resume
// that catches up what it slept through or loses the minute it wakes in, a
// zone change that speaks at an odd second or speaks an instant twice, one
// that loses the alarm because the interval spoke in that real minute, and a
// wake-up a few seconds late that loses its minute.
TEST_F(ZonedSchedule, StepsOfTheClockAndOfTheZone)
{
    struct Case {
        const char* name;
        int intervalItem;
        std::vector<Step> steps;
        const char* to;
        std::vector<const char*> expected;
        const char* alarm = "10:18";
    };
    const qint64 t1016 = Utc("19.12.2026 09:16");
    const std::vector<Case> cases = {
        {"2 s back just after two due minutes, each minute",
         1,
         {{t1016 + Minute + 500, -2 * Second}, {t1016 + 2 * Minute + 300, -2 * Second}},
         "19.12.2026 09:19",
         {"19 10:15:00 CET say []", "19 10:16:00 CET say []", "19 10:17:00 CET say []", "19 10:18:00 CET say alarm []",
          "19 10:19:00 CET say []"}},
        {"an hour back at 10:20: the interval again, not the alarm",
         7,
         {{t1016 + 4 * Minute + 10 * Second, -Hour}},
         "19.12.2026 09:31",
         {"19 10:15:00 CET say []", "19 10:18:00 CET say alarm []", "19 09:30:00 CET say []", "19 09:45:00 CET say []",
          "19 10:00:00 CET say []", "19 10:15:00 CET say []", "19 10:30:00 CET say []"}},
        {"a resume two hours on: nothing caught up, nothing at the second it lands on",
         7,
         {{t1016 + 4 * Minute + 10 * Second, 2 * Hour + 10 * Minute + 5 * Second}},
         "19.12.2026 11:50",
         {"19 10:15:00 CET say []", "19 10:18:00 CET say alarm []", "19 12:45:00 CET say []"}},
        {"a resume into the day's last minute, the alarm's: it rings at midnight, and the next day again",
         0,
         {{t1016 + 4 * Minute, 13 * Hour + 39 * Minute + 30 * Second}},
         "20.12.2026 23:01",
         {"20 00:00:00 CET say alarm []", "20 11:00:00 CET say [e.wav]", "20 23:59:00 CET say alarm []"},
         "23:59"},
        {"a wake-up 5 s late: the minute spoken then",
         7,
         {{t1016 + 14 * Minute, 5 * Second}},
         "19.12.2026 09:31",
         {"19 10:15:00 CET say []", "19 10:18:00 CET say alarm []", "19 10:30:05 CET say []"}},
        {"a wake-up 15 s late: landed, the next quarter spoken",
         7,
         {{t1016 + 14 * Minute, 15 * Second}},
         "19.12.2026 09:46",
         {"19 10:15:00 CET say []", "19 10:18:00 CET say alarm []", "19 10:45:00 CET say []"}},
        {"to Moscow inside a due minute: nothing more, the next quarter in Moscow time",
         7,
         {{t1016 - Minute + 20 * Second, 0, "Europe/Moscow"}},
         "19.12.2026 09:31",
         {"19 10:15:00 CET say []", "19 12:30:00 MSK say []"}},
        {"to London between due minutes: nothing at the change",
         7,
         {{t1016 + 2 * Minute + 20 * Second, 0, "Europe/London"}},
         "19.12.2026 09:31",
         {"19 10:15:00 CET say []", "19 10:18:00 CET say alarm []", "19 09:30:00 GMT say []"}},
        {"to Moscow in the real minute the interval spoke, at the alarm's time there: the alarm rings",
         7,
         {{t1016 + 14 * Minute + 20 * Second, 0, "Europe/Moscow"}},
         "19.12.2026 09:46",
         {"19 10:15:00 CET say []", "19 10:30:00 CET say []", "19 12:30:20 MSK say alarm []", "19 12:45:00 MSK say []"},
         "12:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseZone("Europe/Berlin");
        SleepingRun run(FNow, c.intervalItem, c.alarm, {{"11:00:00", "e.wav"}});
        run.Run(Utc("19.12.2026 09:14") + 30 * Second, Utc(c.to), c.steps);
        EXPECT_EQ(run.host.log, Lines(c.expected));
        for (const QString& said : run.host.log) {
            if (said.mid(9, 2) == QLatin1String("00")) {
                EXPECT_TRUE(run.prepared.contains(said))
                    << "on the minute, so made ready before: " << said.toStdString();
            }
        }
    }
}

// How often the clock wakes in a day: catches a clock that wakes every
// second or every minute while nothing can be due, and one that skips the
// second before a minute that speaks. Events without a file and the alarm
// wake it once each, a speaking minute twice.
TEST_F(ZonedSchedule, WakesOnlyWhenSomethingCanBeDue)
{
    struct Case {
        const char* name;
        int intervalItem;
        const char* alarm;
        int events;
        int wakes; // in the day after the first wake-up
    };
    const std::vector<Case> cases = {
        {"nothing set", 0, nullptr, 0, 0},
        {"the alarm and 50 silent events", 0, "07:00", 50, 2 + 50},
        {"every hour, with the alarm on an hour", 10, "07:00", 0, 2 * 24},
        {"every minute", 1, nullptr, 0, 2 * 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseZone("Europe/Berlin");
        std::vector<std::string> times;
        for (int n = 0; n < c.events; ++n) {
            const int minute = (n * 28 + 7) % 1440;
            times.push_back(std::to_string(minute / 60) + ":" + (minute % 60 < 10 ? "0" : "")
                            + std::to_string(minute % 60) + ":00");
        }
        std::vector<std::pair<const char*, const char*>> events;
        for (const std::string& time : times)
            events.push_back({time.c_str(), ""});
        SleepingRun run(FNow, c.intervalItem, c.alarm, events);
        const qint64 start = Utc("19.12.2026 11:00") + 30 * Second;
        run.Run(start, start + 24 * Hour - 2 * Second);
        EXPECT_EQ(run.wakes - 1, c.wakes);
    }
}
