// The clock's wake-ups and what it says at them, with its settings, events
// and player and no window.
#include "ModelFixture.h"
#include "WaitUntil.h"

#include "Dtunit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>
#include <vector>

namespace {

class ClockTickTest : public ModelTest {
protected:
    // A settings file with the time spoken as "now" and the rest given.
    void WriteSettings(const QStringList& settings, const QStringList& events = {})
    {
        QStringList lines{QStringLiteral("[settings]"), QStringLiteral("ph0=2"), QStringLiteral("state=1")};
        WriteIni(lines + settings + QStringList{QString()} + events);
        Touch(QStringLiteral("voicelib/now.wav"));
    }

    // Ticks once a second, 2 ms past each whole second, from..to inclusive.
    void TickThrough(int hour, int minute, int second, int toHour, int toMinute, int toSecond)
    {
        const TDateTime day = DateTime::EncodeDate(2026, 12, 19);
        TickThrough(day + DateTime::EncodeTime(hour, minute, second),
                    day + DateTime::EncodeTime(toHour, toMinute, toSecond));
    }
    void TickThrough(TDateTime from, TDateTime to)
    {
        for (qint64 tick = 0; from + tick / 86400.0 <= to + 1e-9; ++tick)
            TickAt(from + (tick * 1000 + 2) / 86400000.0);
    }

    QStringList PlayedNames() const
    {
        QStringList names;
        for (QString path : Sound.SettledPaths())
            names << QFileInfo(path.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        return names;
    }

    // The files that play for these tokens at the test's moment, every one
    // of them present in the voice library folder.
    QStringList Spoken(const QStringList& tokens)
    {
        QStringList list = {DateTime::FormatTimestamp(Now)};
        list += tokens;
        QString playlist;
        EXPECT_TRUE(ExpandTokens(list, playlist));
        QStringList files;
        for (const QString& entry : playlist.split('|', Qt::SkipEmptyParts)) {
            files << QString(entry).replace('\\', '/').toLower();
            Touch(files.last());
        }
        return files;
    }

    void SetSlots(const std::vector<int>& items)
    {
        for (int number = 0; number < 10; ++number)
            Model().SetSlot(number, number < int(items.size()) ? items[number] : 0);
    }
};

} // namespace

// The clock's tick with its settings, events and player: catches a
// start-up minute that is not remembered, popups out of order, or an alarm
// that does not put its file and the events' files in front of the time.
TEST_F(ClockTickTest, AlarmWithTwoDueEventsPlaysOnceWithPopupsInOrder)
{
    WriteSettings({QStringLiteral("constant=10"), QStringLiteral("popup=1"), QStringLiteral("alarm=1"),
                   QStringLiteral("time=07:00"), QStringLiteral("file=alarm.wav")},
                  {QStringLiteral("[event1]"), QStringLiteral("time=7:00:00"), QStringLiteral("desc=Зарядка"),
                   QStringLiteral("file=gym.wav"), QString(), QStringLiteral("[event2]"),
                   QStringLiteral("time=7:00:00"), QStringLiteral("desc=Чай"), QStringLiteral("file=tea.wav")});
    for (const char* file : {"alarm.wav", "gym.wav", "tea.wav"})
        Touch(QString::fromLatin1(file));
    Now = DateTime::EncodeDateTime(2026, 12, 19, 6, 59, 30);
    StartClock();

    TickThrough(6, 59, 31, 7, 0, 59);

    EXPECT_EQ(PlayedNames(), QStringList({"alarm.wav", "gym.wav", "tea.wav", "now.wav"}));
    EXPECT_EQ(Popups, QStringList({"Зарядка", "Чай", "ЗВЕНИТ БУДИЛЬНИК!!!"}));
}

TEST_F(ClockTickTest, NothingInTheStartUpMinuteThenTheNextHour)
{
    WriteSettings({QStringLiteral("constant=10"), QStringLiteral("alarm=1"), QStringLiteral("time=12:00")});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 12, 0, 30);
    StartClock();

    TickThrough(12, 0, 31, 12, 1, 5);
    EXPECT_TRUE(Sound.SettledPaths().isEmpty());
    TickThrough(12, 59, 58, 13, 0, 3);
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav"}));
}

// Catches a clock that does not look again at the minute after an edit: it
// has been looked at already, and the edit must still act in it (a new
// interval, the alarm ticked or its time typed, an event added and edited).
TEST_F(ClockTickTest, AnEditActsWithinTheMinuteAlreadyLookedAt)
{
    struct Case {
        const char* name;
        QStringList settings;
        std::function<void(Clock&)> edit;
        QStringList played;
    };
    const std::vector<Case> cases = {
        {"the interval set", {}, [](Clock& c) { c.Set(&SSettings::Constant, 5); }, {"now.wav"}},
        {"the alarm ticked",
         {"alarm=0", "time=10:05", "file=alarm.wav"},
         [](Clock& c) { c.Set(&SSettings::Alarm, true); },
         {"alarm.wav", "now.wav"}},
        {"the alarm time typed",
         {"alarm=1", "time=07:00", "file=alarm.wav"},
         [](Clock& c) { c.Set(&SSettings::Time, QStringLiteral("10:05")); },
         {"alarm.wav", "now.wav"}},
        {"an event added at this minute",
         {},
         [](Clock& c) {
             const int index = c.AddEvent();
             c.CommitEvent(c.Events().IdAt(index), QStringLiteral("10:05"), QStringLiteral("e"),
                           QStringLiteral("event.wav"));
         },
         {"event.wav", "now.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        Touch(QStringLiteral("alarm.wav"));
        Touch(QStringLiteral("event.wav"));
        Now = DateTime::EncodeDateTime(2026, 12, 19, 10, 3, 30);
        StartClock();
        const qsizetype before = Sound.SettledPaths().size();
        TickThrough(10, 4, 0, 10, 5, 2);
        ASSERT_EQ(Sound.SettledPaths().size(), before);
        c.edit(Model());
        TickThrough(10, 5, 3, 10, 5, 3);
        EXPECT_EQ(PlayedNames().mid(before), c.played);
    }
}

// Two days without a restart: catches a start-up or an event list that
// makes the alarm or an event act on the first day only.
TEST_F(ClockTickTest, AlarmAndEventOnTwoDaysRunning)
{
    WriteSettings({QStringLiteral("alarm=1"), QStringLiteral("time=07:00"), QStringLiteral("file=alarm.wav")},
                  {QStringLiteral("[event1]"), QStringLiteral("time=7:00:00"), QStringLiteral("desc=Зарядка"),
                   QStringLiteral("file=gym.wav")});
    Touch(QStringLiteral("alarm.wav"));
    Touch(QStringLiteral("gym.wav"));
    Now = DateTime::EncodeDateTime(2026, 12, 19, 6, 59, 30);
    StartClock();

    TickThrough(Now, DateTime::EncodeDateTime(2026, 12, 21, 6, 0, 0));
    EXPECT_EQ(PlayedNames(), QStringList({"alarm.wav", "gym.wav", "now.wav", "alarm.wav", "gym.wav", "now.wav"}));
}

// Catches a timer that is not armed or not connected to the wake-up: the
// event loop alone must make the clock speak.
TEST_F(ClockTickTest, TheTimerDrivesTheWakeUpsFromTheEventLoop)
{
    WriteSettings({QStringLiteral("constant=1")});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 8, 59, 59, 500);
    StartClock();
    EXPECT_TRUE(Model().Timer().isArmed());
    Now = DateTime::EncodeDateTime(2026, 12, 19, 9, 0, 0, 500);
    EXPECT_TRUE(WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return !Sound.Paths().isEmpty();
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav"}));
}

// Catches a clock that wakes every second while nothing can be due: on the
// real clock, with the alarm and events hours away, the event loop wakes it
// once, for its first look, and not again.
TEST_F(ClockTickTest, SleepsWhileNothingCanBeDue)
{
    DateTime::SetClock({});
    const QString alarm = DateTime::FormatHourMinute(DateTime::Now() + 0.5);
    QStringList events;
    for (int n = 1; n <= 50; ++n)
        events << QStringLiteral("[event%1]").arg(n)
               << "time=" + DateTime::FormatHourMinute(DateTime::Now() + 0.25 + n / 1440.0) + ":00"
               << QStringLiteral("desc=E") << QStringLiteral("file=") << QString();
    WriteSettings({QStringLiteral("alarm=1"), "time=" + alarm, QStringLiteral("state=0")}, events);
    StartClock();
    int wakes = 0;
    QObject::connect(&Model().Timer(), &WallClockTimer::woken, [&] { ++wakes; });

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(Model().Timer().isArmed());
}

// What Say plays: the slots in number order, repeats and chimes among the
// phrases, and what the alarm flag and the prefix add.
TEST_F(ClockTickTest, SaySpeaksTheSlotsInNumberOrder)
{
    StartClock();
    const QStringList spoken = Spoken({"NOW", "HOUR", "MINUTE", "voicelib\\bell3.wav", "NOW"});
    SetSlots({2, 7, 0, 8, 12, 0, 0, 0, 0, 2});
    Model().Say(false, QString());
    EXPECT_EQ(Sound.SettledPaths(), spoken);
}

TEST_F(ClockTickTest, AlarmFileThenPrefixThenTheTime)
{
    StartClock();
    const QStringList spoken = Spoken({"HOUR"});
    for (const char* file : {"alarm.wav", "e1.wav", "e2.wav"})
        Touch(file);
    SetSlots({7});
    Model().Set(&SSettings::File, QStringLiteral("alarm.wav"));
    Model().Say(true, "e1.wav|e2.wav");
    EXPECT_EQ(Sound.SettledPaths(), QStringList({"alarm.wav", "e1.wav", "e2.wav"}) + spoken);
}

TEST_F(ClockTickTest, AnEmptyAlarmFileOrEmptySlotsLeaveOnlyTheRest)
{
    StartClock();
    Touch("e1.wav");
    SetSlots({});
    Model().Set(&SSettings::File, QString());
    Model().Say(true, "e1.wav");
    EXPECT_EQ(Sound.SettledPaths(), QStringList({"e1.wav"}));
}

TEST_F(ClockTickTest, ReadsTheClockOnceAndSpeaksThatMoment)
{
    StartClock();
    // Each reading of the clock moves it a minute on: a second reading would
    // speak another minute than the first.
    int readings = 0;
    const TDateTime start = Now;
    DateTime::SetClock([&] { return start + (readings++) / 1440.0; });
    const QStringList spoken = Spoken({"HOUR", "MINUTE"});
    SetSlots({7, 8});
    readings = 0;
    Model().Perform(InstanceCommand::Say);
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(Sound.SettledPaths(), spoken);
}

// Would catch a stream opened when nothing is due (a sleeping sink woken for
// nothing), one made ready too late or for another word than the first, and
// the making ready standing in for the announcement itself.
TEST_F(ClockTickTest, TheLastSecondBeforeASpeakingMinuteMakesItsFirstWordReady)
{
    WriteIni({"[settings]", "constant=1", "ph0=9", "ph1=2"});
    Touch("voicelib/now.wav"); // bell0.wav, the first slot's chime, is missing
    const auto tickAt = [&](int minute, int second) {
        TickAt(DateTime::EncodeDateTime(2026, 12, 19, 14, minute, second, 2));
    };
    Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 5, 30);
    StartClock();
    tickAt(5, 58);
    EXPECT_TRUE(Sound.Prepared().isEmpty());
    tickAt(5, 59);
    // Found as playing finds it: the file itself, not the playlist's spelling.
    ASSERT_TRUE(WaitUntil([&] { return !Sound.Prepared().isEmpty(); }));
    EXPECT_EQ(Sound.Prepared(), QStringList({"voicelib/now.wav"}));
    EXPECT_TRUE(Sound.Paths().isEmpty());

    tickAt(6, 0);
    ASSERT_TRUE(Sound.WaitForPlays(1));
    EXPECT_EQ(Sound.Paths().first(), Sound.Prepared().first()) << "the word made ready is the word played";
    Model().Set(&SSettings::Constant, 0);
    tickAt(6, 59);
    EXPECT_EQ(Sound.Prepared().size(), 1) << "nothing speaks at 14:07";
}
