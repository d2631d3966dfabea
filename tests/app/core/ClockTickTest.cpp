// The clock's wake-ups and what it says at them, with its settings, events
// and player and no window.
#include "ModelFixture.h"
#include "WaitUntil.h"

#include "DoNotDisturb.h"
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

// The desktop's switch as a test turns it, counting how often the clock
// asks it again before speaking; a desktop that tells nobody (an older
// mako) answers only then.
class TestDoNotDisturb : public DoNotDisturb {
public:
    bool isOn() const override { return FOn; }
    void aboutToSpeak() override
    {
        ++asked;
        if (FOnWhenAsked != FOn)
            turn(FOnWhenAsked);
    }
    void turn(bool on)
    {
        FOn = on;
        FOnWhenAsked = on;
        emit changed(on);
    }
    // Turned silently: the clock learns of it when it asks.
    void turnUnannounced(bool on) { FOnWhenAsked = on; }
    int asked = 0;

private:
    bool FOn = false;
    bool FOnWhenAsked = false;
};

class ClockQuietTest : public ClockTickTest {
protected:
    void SetUp() override
    {
        ClockTickTest::SetUp();
        SetDoNotDisturb(&Desktop);
    }
    void TearDown() override
    {
        ClockTickTest::TearDown();
        SetDoNotDisturb(nullptr);
    }
    TestDoNotDisturb Desktop;
    // Each file plays until the test ends it; it outlives the clock, whose
    // play threads may still be returning from it when a test ends.
    RecordingSoundService Held;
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

// What the settings and the desktop make of an interval minute, 14:07: catches
// quiet hours read from the wrong key or a half-typed field taken as a
// range, the desktop's switch heeded though the user said not to follow it,
// a mute that lets the interval through, and «Сказать» silenced with it
// (the user asked).
TEST_F(ClockQuietTest, WhatKeepsTheIntervalQuietAndSayStillSpeaks)
{
    struct Case {
        const char* name;
        QStringList settings;
        bool desktopOn;
        bool intervalSpoken;
    };
    const std::vector<Case> cases = {
        {"nothing set", {}, false, true},
        {"quiet hours 14:00-15:00", {"quiet=1", "quietfrom=14:00", "quietto=15:00"}, false, false},
        {"quiet hours not ticked", {"quiet=0", "quietfrom=14:00", "quietto=15:00"}, false, true},
        {"quiet hours half typed", {"quiet=1", "quietfrom=14:00", "quietto=15:  "}, false, true},
        {"quiet hours across midnight", {"quiet=1", "quietfrom=22:00", "quietto=14:08"}, false, false},
        {"the desktop asks", {}, true, false},
        {"the desktop asks, not followed", {"donotdisturb=0"}, true, true},
        {"muted", {"mute=1"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(QStringList{"constant=1"} + c.settings);
        Desktop.turn(c.desktopOn);
        Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 6, 30);
        StartClock();
        const qsizetype before = Sound.SettledPaths().size();
        TickThrough(14, 6, 58, 14, 7, 2);
        EXPECT_EQ(Sound.SettledPaths().size() - before, c.intervalSpoken ? 1 : 0);
        Model().Perform(InstanceCommand::Say);
        EXPECT_EQ(Sound.SettledPaths().size() - before, c.intervalSpoken ? 2 : 1) << "«Сказать» speaks";
    }
}

// The desktop's switch turned while the clock speaks: catches a clock that
// cuts off what plays, one that speaks an announcement it silenced once the
// switch goes off later in its minute, and one that hears of the switch only
// at its next edit. A desktop that announces nothing is asked a second before
// a minute it silences, and its answer holds for that minute.
TEST_F(ClockQuietTest, TheDesktopsSwitchActsFromNowAndWhatPlaysFinishes)
{
    WriteSettings({QStringLiteral("constant=1")});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 5, 30);
    StartClock();
    SetSoundService(&Held);
    TickThrough(14, 5, 58, 14, 6, 0);
    ASSERT_TRUE(Held.WaitForPlays(1));
    Desktop.turn(true);
    TickThrough(14, 6, 1, 14, 6, 2);
    EXPECT_EQ(Held.Purges(), 0) << "the announcement is cut off";
    Held.End(0);
    TickThrough(14, 6, 3, 14, 7, 20);
    Desktop.turn(false);
    TickThrough(14, 7, 21, 14, 7, 59);
    EXPECT_EQ(Held.Paths().size(), 1u) << "14:07 spoken late, or spoken though the desktop asked";

    Desktop.turnUnannounced(false);
    Desktop.turn(true);
    Desktop.turnUnannounced(false);
    const int askedBefore = Desktop.asked;
    TickThrough(14, 8, 0, 14, 8, 58);
    EXPECT_EQ(Held.Paths().size(), 1u);
    TickThrough(14, 8, 59, 14, 9, 0);
    EXPECT_GT(Desktop.asked, askedBefore) << "not asked before the minute";
    ASSERT_TRUE(Held.WaitForPlays(2)) << "14:09, the desktop's switch off when asked";
    Held.End(1);
    SetSoundService(&Sound);
}

// «Без звука»: catches a mute that lets the alarm or a reminder be heard or
// keeps their popups shut, one that lets what plays go on, a tooltip that
// does not say so, a welcome played at a muted start, and a mute lost at the
// next start.
TEST_F(ClockQuietTest, MuteSilencesTheClockUntilUntickedAndSurvivesARestart)
{
    WriteSettings({QStringLiteral("constant=1"), QStringLiteral("popup=1"), QStringLiteral("alarm=1"),
                   QStringLiteral("time=14:07"), QStringLiteral("file=alarm.wav"),
                   QStringLiteral("welcome=welcome.wav")},
                  {QStringLiteral("[event1]"), QStringLiteral("time=14:08:00"), QStringLiteral("desc=Чай"),
                   QStringLiteral("file=tea.wav")});
    for (const char* file : {"alarm.wav", "tea.wav", "welcome.wav"})
        Touch(QString::fromLatin1(file));
    Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 6, 30);
    StartClock();
    SetSoundService(&Held);
    Model().PlayWelcome();
    ASSERT_TRUE(Held.WaitForPlays(1));
    Model().SetMute(true);
    EXPECT_EQ(Held.Plays().at(0).ending, RecordingSoundService::Ending::Cut) << "what plays goes on";
    EXPECT_EQ(Model().TrayHint(), QStringLiteral("Horalia: без звука"));
    SetSoundService(&Sound);
    const qsizetype before = Sound.SettledPaths().size();
    TickThrough(14, 6, 58, 14, 8, 2);
    EXPECT_EQ(Sound.SettledPaths().size(), before) << PlayedNames().join(' ').toStdString();
    EXPECT_EQ(Popups, QStringList({"ЗВЕНИТ БУДИЛЬНИК!!!", "Чай"}));

    Model().SaveSettings();
    EXPECT_EQ(IniValue(QStringLiteral("mute")), QStringLiteral("1"));
    StartClock();
    Model().PlayWelcome();
    EXPECT_TRUE(Model().Settings().Mute);
    EXPECT_TRUE(Sound.SettledPaths().isEmpty()) << "the welcome at a muted start";
    Model().SetMute(false);
    EXPECT_EQ(Model().TrayHint(), QStringLiteral("Horalia, будильник на 14:07"));
    TickThrough(14, 8, 59, 14, 9, 1);
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav"}));
}
