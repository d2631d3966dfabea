#include "MainWindowFixture.h"

#include "FilenameEdit.h"
#include "MaskEdit.h"
#include "Panel.h"
#include "eventunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>
#include <vector>

namespace {

class MainWindowTickTest : public MainWindowTest {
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
        for (qint64 tick = 0; from + tick / 86400.0 <= to + 1e-9; ++tick) {
            Now = from + (tick * 1000 + 2) / 86400000.0;
            Model().TimerTimer();
        }
    }

    QStringList PlayedNames() const
    {
        QStringList names;
        for (QString path : Sound.SettledPaths())
            names << QFileInfo(path.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        return names;
    }
};

} // namespace

// The real form's tick, with its controls, event list and player: catches
// host methods wired to the wrong control, a start-up minute that is not
// remembered, or an alarm that does not put its file and the events' files
// in front of the time.
TEST_F(MainWindowTickTest, AlarmWithTwoDueEventsPlaysOnceWithPopupsInOrder)
{
    WriteSettings({QStringLiteral("constant=10"), QStringLiteral("popup=1"), QStringLiteral("alarm=1"),
                   QStringLiteral("time=07:00"), QStringLiteral("file=alarm.wav")},
                  {QStringLiteral("[event1]"), QStringLiteral("time=7:00:00"), QStringLiteral("desc=Зарядка"),
                   QStringLiteral("file=gym.wav"), QString(), QStringLiteral("[event2]"),
                   QStringLiteral("time=7:00:00"), QStringLiteral("desc=Чай"), QStringLiteral("file=tea.wav")});
    for (const char* file : {"alarm.wav", "gym.wav", "tea.wav"})
        Touch(QString::fromLatin1(file));
    Now = DateTime::EncodeDateTime(2026, 12, 19, 6, 59, 30);
    Start();

    TickThrough(6, 59, 31, 7, 0, 59);

    EXPECT_EQ(PlayedNames(), QStringList({"alarm.wav", "gym.wav", "tea.wav", "now.wav"}));
    EXPECT_EQ(PopupTexts(), QStringList({"Зарядка", "Чай", "ЗВЕНИТ БУДИЛЬНИК!!!"}));
    EXPECT_EQ(Child<Panel>(*frmEvent, "pnlText")->caption(), QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!"));
}

TEST_F(MainWindowTickTest, NothingInTheStartUpMinuteThenTheNextHour)
{
    WriteSettings({QStringLiteral("constant=10"), QStringLiteral("alarm=1"), QStringLiteral("time=12:00")});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 12, 0, 30);
    Start();

    TickThrough(12, 0, 31, 12, 1, 5);
    EXPECT_TRUE(Sound.SettledPaths().isEmpty());
    TickThrough(12, 59, 58, 13, 0, 3);
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav"}));
}

// Catches a form whose interval ignores a change of the list until a save,
// or maps the list's items to the wrong minutes.
TEST_F(MainWindowTickTest, IntervalFollowsTheListAtTheNextTick)
{
    WriteSettings({});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 10, 3, 30);
    Start();
    EXPECT_EQ(Model().IntervalMinutes(), 0);

    TickThrough(10, 4, 0, 10, 5, 2);
    EXPECT_TRUE(Sound.SettledPaths().isEmpty());
    cboConstant()->setCurrentIndex(7);
    EXPECT_EQ(Model().IntervalMinutes(), 15);
    cboConstant()->setCurrentIndex(5);
    EXPECT_EQ(Model().IntervalMinutes(), 5);
    TickThrough(10, 5, 3, 10, 5, 3);
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav"}));
}

// Catches a form that does not tell the scheduler of an edit: the minute
// has been looked at already, and the edit must still act in it.
TEST_F(MainWindowTickTest, AnEditActsWithinTheMinuteAlreadyLookedAt)
{
    struct Case {
        const char* name;
        QStringList settings;
        std::function<void()> edit;
        QStringList played;
    };
    const std::vector<Case> cases = {
        {"the alarm box ticked",
         {"alarm=0", "time=10:05", "file=alarm.wav"},
         [this] { chkAlarm()->setChecked(true); },
         {"alarm.wav", "now.wav"}},
        {"the alarm time typed",
         {"alarm=1", "time=07:00", "file=alarm.wav"},
         [this] { txtAlarm()->setText(QStringLiteral("10:05")); },
         {"alarm.wav", "now.wav"}},
        {"an event added at this minute",
         {},
         [this] {
             Form->mnuAddClick();
             txtEvent()->setText(QStringLiteral("10:05"));
             txtFile()->setText(QStringLiteral("event.wav"));
             Form->CommitEvent();
         },
         {"event.wav", "now.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        Touch(QStringLiteral("alarm.wav"));
        Touch(QStringLiteral("event.wav"));
        Now = DateTime::EncodeDateTime(2026, 12, 19, 10, 3, 30);
        Start();
        const qsizetype before = Sound.SettledPaths().size();
        TickThrough(10, 4, 0, 10, 5, 2);
        ASSERT_EQ(Sound.SettledPaths().size(), before);
        RunHandler(c.edit);
        TickThrough(10, 5, 3, 10, 5, 3);
        EXPECT_EQ(PlayedNames().mid(before), c.played);
        Form.reset();
    }
}

// Two days on the real form without a restart: catches a form whose
// start-up or event list makes the alarm or an event act on the first day
// only.
TEST_F(MainWindowTickTest, AlarmAndEventOnTwoDaysRunning)
{
    WriteSettings({QStringLiteral("alarm=1"), QStringLiteral("time=07:00"), QStringLiteral("file=alarm.wav")},
                  {QStringLiteral("[event1]"), QStringLiteral("time=7:00:00"), QStringLiteral("desc=Зарядка"),
                   QStringLiteral("file=gym.wav")});
    Touch(QStringLiteral("alarm.wav"));
    Touch(QStringLiteral("gym.wav"));
    Now = DateTime::EncodeDateTime(2026, 12, 19, 6, 59, 30);
    Start();

    TickThrough(Now, DateTime::EncodeDateTime(2026, 12, 21, 6, 0, 0));
    EXPECT_EQ(PlayedNames(), QStringList({"alarm.wav", "gym.wav", "now.wav", "alarm.wav", "gym.wav", "now.wav"}));
}

// Catches a Timer that is not started or not connected to TimerTimer: the
// event loop alone must make the clock speak.
TEST_F(MainWindowTickTest, TimerDrivesTheTickFromTheEventLoop)
{
    WriteSettings({QStringLiteral("constant=1")});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 8, 59, 59, 500);
    Start();
    EXPECT_TRUE(Model().Timer().isArmed());
    Now = DateTime::EncodeDateTime(2026, 12, 19, 9, 0, 0, 500);

    QElapsedTimer waited;
    waited.start();
    while (Sound.Paths().isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav"}));
}

// Catches a window that wakes every second while nothing can be due: hidden
// on the real clock, with the alarm and events hours away, the event loop
// wakes the clock once, for its first look, and not again.
TEST_F(MainWindowTickTest, SleepsWhileNothingCanBeDue)
{
    DateTime::SetClock({});
    const QString alarm = DateTime::FormatHourMinute(DateTime::Now() + 0.5);
    QStringList events;
    for (int n = 1; n <= 50; ++n)
        events << QStringLiteral("[event%1]").arg(n)
               << "time=" + DateTime::FormatHourMinute(DateTime::Now() + 0.25 + n / 1440.0) + ":00"
               << QStringLiteral("desc=E") << QStringLiteral("file=") << QString();
    WriteSettings({QStringLiteral("alarm=1"), "time=" + alarm, QStringLiteral("state=0")}, events);
    Start();
    int wakes = 0;
    QObject::connect(&Model().Timer(), &WallClockTimer::woken, [&] { ++wakes; });

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(Model().Timer().isArmed());
}
