// The clock's wake-ups while the wall clock jumps: a suspend that
// moves it hours ahead, and a time-zone or daylight-saving change that moves
// it back. What the clock says is recorded per announcement, with the tick
// at which it was made, so repeats and replays are seen directly.
#include "ModelFixture.h"
#include "WaitUntil.h"

#include <QFileInfo>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

constexpr TDateTime OneSecond = 1.0 / 86400.0;

struct Announcement {
    int Tick;          // ticks since the run began: one per elapsed second
    qint64 Utc;        // the real instant it was made
    TDateTime Date;    // of the wall clock when it was made
    QString ClockTime; // "hh:nn" of the wall clock
    bool Alarm;
    QString Prefix;    // the due events' files
};

// The clock with its Say recorded before it plays.
class SayRecordingClock : public Clock {
public:
    SayRecordingClock(const QString& folder, const int& tick, std::vector<Announcement>& said)
        : Clock(folder)
        , FTick(tick)
        , FSaid(said)
    {
    }

    void Say(bool alarm, const QString& prefix) override
    {
        FSaid.push_back({FTick, DateTime::WallNow().utcMsecs, DateTime::Date(),
                         DateTime::FormatHourMinute(DateTime::Now()), alarm, prefix});
        Clock::Say(alarm, prefix);
    }

private:
    const int& FTick;
    std::vector<Announcement>& FSaid;
};

class ClockJumpTest : public ModelTest {
protected:
    TDateTime At(int day, int hour, int minute, int second) const
    {
        return DateTime::EncodeDate(2026, 12, day) + DateTime::EncodeTime(hour, minute, second, 2);
    }

    // Interval "15 мин", alarm with a file, popups on, and the events given
    // as time, desc and file.
    void StartWith(TDateTime start, const QString& alarmTime, const std::vector<QStringList>& events)
    {
        QStringList lines{"[settings]", "ph0=2", "state=1", "constant=7", "popup=1", "alarm=1",
                          "time=" + alarmTime, "file=alarm.wav", ""};
        for (size_t i = 0; i < events.size(); ++i) {
            lines << QStringLiteral("[event%1]").arg(i + 1) << "time=" + events[i][0] << "desc=" + events[i][1]
                  << "file=" + events[i][2] << "";
            Touch(events[i][2]);
        }
        WriteIni(lines);
        Touch("voicelib/now.wav");
        Touch("alarm.wav");
        Now = start;
        MakeClock = [this](const QString& folder) { return std::make_unique<SayRecordingClock>(folder, FTick, Said); };
        StartClock();
    }

    // One tick a second, the wall clock moving with it, up to and including to.
    void RunUntil(TDateTime to)
    {
        for (; Now <= to + 1e-9; Now += OneSecond) {
            Model().TimerTimer();
            ++FTick;
        }
    }

    // The wall clock steps while no tick runs (a suspend, or a zone change
    // between two ticks).
    void Jump(TDateTime to) { Now = to; }

    // The same minute of the same day never spoken twice within a minute of ticks.
    void ExpectNoRepeatWithinAMinute() const
    {
        for (size_t i = 0; i < Said.size(); ++i)
            for (size_t j = i + 1; j < Said.size(); ++j)
                if (Said[j].Tick - Said[i].Tick < 60 && Said[i].Date == Said[j].Date) {
                    EXPECT_NE(Said[i].ClockTime, Said[j].ClockTime)
                        << "ticks " << Said[i].Tick << " and " << Said[j].Tick;
                }
    }

    QStringList Spoken() const
    {
        QStringList spoken;
        for (const Announcement& said : Said)
            spoken << said.ClockTime + (said.Alarm ? " alarm" : "") +
                          (said.Prefix.isEmpty() ? QString() : " " + said.Prefix);
        return spoken;
    }

    // The clock as real instants shown through a zone, for the nights of
    // daylight saving.
    void UseZone(const char* zone)
    {
        if (!FSavedZone) {
            const char* saved = std::getenv("TZ");
            FSavedZone = saved ? saved : "";
        }
        setenv("TZ", zone, 1);
        tzset();
        DateTime::SetClock({});
        DateTime::SetInstantClock([this] { return Utc; });
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        DateTime::SetInstantClock({});
        if (FSavedZone) {
            if (FSavedZone->empty())
                unsetenv("TZ");
            else
                setenv("TZ", FSavedZone->c_str(), 1);
            tzset();
        }
    }
    void StartRecordingClock()
    {
        MakeClock = [this](const QString& folder) { return std::make_unique<SayRecordingClock>(folder, FTick, Said); };
        StartClock();
    }
    // One tick a second on the instant clock, up to and including to. An
    // announcement is let finish before the clock goes on: an hour passes
    // here in milliseconds, and nothing is made ready while one plays.
    void RunUtcUntil(qint64 to)
    {
        for (; Utc <= to; Utc += 1000) {
            const size_t before = Said.size();
            Model().TimerTimer();
            ++FTick;
            if (Said.size() != before)
                Sound.SettledPaths();
        }
    }
    // "hh:nn local / hh:nn UTC" and what was said.
    QStringList SpokenWithInstants() const
    {
        QStringList spoken;
        for (const Announcement& said : Said) {
            const time_t seconds = time_t(said.Utc / 1000);
            tm fields{};
            gmtime_r(&seconds, &fields);
            spoken << said.ClockTime
                          + QStringLiteral(" / %1:%2 UTC")
                                .arg(fields.tm_hour, 2, 10, QLatin1Char('0'))
                                .arg(fields.tm_min, 2, 10, QLatin1Char('0'))
                          + (said.Alarm ? " alarm" : "") + (said.Prefix.isEmpty() ? QString() : " " + said.Prefix);
        }
        return spoken;
    }

    std::vector<Announcement> Said;
    qint64 Utc = 0;

private:
    int FTick = 0;
    std::optional<std::string> FSavedZone;
};

} // namespace

// A suspend or a step forward: catches a tick that catches up on the minutes
// it slept through (an alarm, events or interval announcements replayed on
// waking), one that speaks at the second it lands on, over what plays, and
// one that loses the alarm or an event due in the minute it lands in.
TEST_F(ClockJumpTest, WakingHoursLaterReplaysNothingAndSpeaksOnTheMinute)
{
    struct Case {
        const char* name;
        TDateTime sleep;
        TDateTime wake;
        TDateTime until;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"between due minutes", At(19, 6, 59, 50), At(19, 11, 40, 0), At(19, 12, 0, 5), {"11:45 b.wav", "12:00"}},
        {"inside an event's minute", At(19, 6, 59, 50), At(19, 11, 45, 30), At(19, 12, 0, 5), {"11:46 b.wav", "12:00"}},
        {"on another day at the alarm",
         At(19, 6, 59, 50),
         At(21, 7, 0, 20),
         At(21, 8, 0, 5),
         {"07:01 alarm", "07:15", "07:30 a.wav", "07:45", "08:00"}},
        {"exactly a day later, in the minute spoken before the sleep",
         At(19, 7, 15, 30),
         At(20, 7, 15, 30),
         At(20, 7, 30, 5),
         {"07:00 alarm", "07:15", "07:30 a.wav"}},
        {"a minute on, 45 s into an interval minute",
         At(19, 7, 14, 50),
         At(19, 7, 15, 45),
         At(19, 7, 30, 5),
         {"07:00 alarm", "07:30 a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Said.clear();
        StartWith(At(19, 6, 58, 30), "07:00", {{"7:30:00", "A", "a.wav"}, {"11:45:00", "B", "b.wav"}});
        RunUntil(c.sleep);

        Jump(c.wake);
        RunUntil(c.until);
        EXPECT_EQ(Spoken(), c.expected);
        ExpectNoRepeatWithinAMinute();
        FClock.reset();
    }
}

// A step back (daylight saving ends, or the zone changes): catches an alarm
// that rings again, an event that fires again, or a minute announced twice
// when the clock passes the same minutes a second time.
TEST_F(ClockJumpTest, AnHourBackNeitherRingsNorFiresAgain)
{
    StartWith(At(25, 1, 58, 30), "02:30", {{"2:45:00", "E", "e.wav"}});
    RunUntil(At(25, 3, 0, 10));
    EXPECT_EQ(Spoken(), QStringList({"02:00", "02:15", "02:30 alarm", "02:45 e.wav", "03:00"}));

    Said.clear();
    Jump(At(25, 2, 0, 11));
    RunUntil(At(25, 3, 0, 30));
    // The clock tells the new time of day as it comes round; the alarm and
    // the event have had their turn.
    EXPECT_EQ(Spoken(), QStringList({"02:00", "02:15", "02:30", "02:45", "03:00"}));
    EXPECT_EQ(Popups.count("E"), 1);
    EXPECT_EQ(Popups.count("ЗВЕНИТ БУДИЛЬНИК!!!"), 1);
}

// A correction of a few seconds back over a due minute (a time server
// stepping the clock): catches an interval, alarm or event announced twice
// for the same minute.
TEST_F(ClockJumpTest, SecondsBackOverADueMinuteSpeakOnce)
{
    StartWith(At(19, 6, 58, 30), "07:00", {{"7:00:00", "A", "a.wav"}});
    RunUntil(At(19, 7, 0, 3));
    Jump(At(19, 6, 59, 58));
    RunUntil(At(19, 7, 1, 5));
    EXPECT_EQ(Spoken(), QStringList({"07:00 alarm a.wav"}));
    ExpectNoRepeatWithinAMinute();
}

// Both nights of daylight saving in Berlin on the real window, the interval
// "1 час", the alarm at 02:30 and an event in the doubled or skipped hour:
// catches a window that hands the scheduler local time alone (the second
// 02:00 silent, the alarm lost in the gap) and one that makes another file
// ready than the one it then plays first.
TEST_F(ClockJumpTest, DaylightSavingNightsOnTheWindow)
{
    struct Case {
        const char* name;
        qint64 from; // UTC
        qint64 to;
        QString event;
        QStringList expected;
    };
    const qint64 autumn = qint64(1792886400) * 1000; // 25.10.2026 00:00 UTC, 02:00 CEST
    const qint64 spring = qint64(1774742400) * 1000; // 29.03.2026 00:00 UTC, 01:00 CET
    const qint64 minute = 60000;
    const std::vector<Case> cases = {
        {"autumn",
         autumn - 2 * minute,
         autumn + 121 * minute,
         "2:45:00",
         {"02:00 / 00:00 UTC", "02:30 / 00:30 UTC alarm", "02:45 / 00:45 UTC e.wav", "02:00 / 01:00 UTC",
          "03:00 / 02:00 UTC"}},
        {"spring",
         spring - 2 * minute,
         spring + 121 * minute,
         "2:15:00",
         {"01:00 / 00:00 UTC", "03:00 / 01:00 UTC alarm e.wav", "04:00 / 02:00 UTC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Said.clear();
        UseZone("Europe/Berlin");
        Utc = c.from;
        WriteIni({"[settings]", "ph0=2", "state=1", "constant=10", "alarm=1", "time=02:30", "file=alarm.wav", "",
                  "[event1]", "time=" + c.event, "desc=E", "file=e.wav"});
        Touch("voicelib/now.wav");
        Touch("alarm.wav");
        Touch("e.wav");
        const qsizetype preparedBefore = Sound.Prepared().size();
        StartRecordingClock();
        RunUtcUntil(c.to);
        EXPECT_EQ(SpokenWithInstants(), c.expected);
        QStringList firstFiles;
        for (const Announcement& said : Said)
            firstFiles << (said.Alarm ? "alarm.wav" : said.Prefix.isEmpty() ? "voicelib/now.wav" : said.Prefix);
        EXPECT_TRUE(WaitUntil([&] { return Sound.Prepared().size() >= preparedBefore + firstFiles.size(); }));
        EXPECT_EQ(Sound.Prepared().mid(preparedBefore), firstFiles);
        FClock.reset();
    }
}
