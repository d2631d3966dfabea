// The clock in a notification area from its start, on a session bus of the
// test's own with the watcher stub as the desktop's status-notifier tray: the
// tray icon, its menu, the popups and the way out with no window, and the
// window made when the user opens it.
#include "MainWindowFixture.h"

#include "Panel.h"
#include "eventunit.h"

#include <QComboBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

class ClockShellTest : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        Bus = new QProcess;
        Bus->start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!Bus->waitForReadyRead(5000))
            return;
        const QByteArray address = Bus->readLine().trimmed();
        // Before the first icon joins the bus, which it does once for the process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        Watcher = new QProcess;
        Watcher->start(qEnvironmentVariable("HORALIA_STATUS_NOTIFIER_WATCHER"), QStringList());
        Watcher->waitForReadyRead(5000);
    }

    static void TearDownTestSuite()
    {
        for (QProcess* process : {Watcher, Bus}) {
            if (!process)
                continue;
            process->kill();
            process->waitForFinished();
            delete process;
        }
    }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (qEnvironmentVariable("HORALIA_STATUS_NOTIFIER_WATCHER").isEmpty())
            GTEST_SKIP() << "no watcher stub";
        ASSERT_TRUE(Watcher && Watcher->state() == QProcess::Running) << "no watcher";
    }

    // Started in the tray: once a host shows the icon.
    void StartInTheTray()
    {
        FShell = std::make_unique<ClockShell>(NewClock());
        FShell->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FShell->Presence().isHiddenInTray(); }, 5000));
    }

    static int RunUntilExit(const std::function<void()>& action)
    {
        QTimer::singleShot(0, action);
        QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); });
        return QCoreApplication::exec();
    }

    static inline QProcess* Bus = nullptr;
    static inline QProcess* Watcher = nullptr;
};

} // namespace

// Catches a window made for a clock that is never opened (its fonts and text
// caches are most of what a clock in the tray holds), and a tray, a popup or
// an exit that needs one.
TEST_F(ClockShellTest, InTheTrayFromItsStartTheClockWorksWithoutAWindow)
{
    WriteIni({"[settings]", "state=0", "popup=1", "alarm=1", "time=07:00", "ph0=2"});
    Touch("voicelib/now.wav");
    Now = DateTime::EncodeDateTime(2026, 12, 19, 6, 59, 30);
    StartInTheTray();
    EXPECT_EQ(Shell().Window(), nullptr);
    EXPECT_TRUE(Shell().Tray->isActive());
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia, будильник на 07:00"));

    emit Shell().Tray->click(Qt::LeftButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(Sound.SettledPaths().size(), 1) << "a click on the icon speaks";
    TickAt(DateTime::EncodeDateTime(2026, 12, 19, 7, 0, 0, 2));
    ASSERT_EQ(Shell().OpenPopups().size(), 1u);
    EXPECT_EQ(Child<Panel>(*Shell().OpenPopups().front(), "pnlText")->caption(), QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!"));
    EXPECT_EQ(Shell().Window(), nullptr);

    EXPECT_EQ(RunUntilExit([&] { Shell().mnuExit.trigger(); }), 0);
    EXPECT_EQ(IniValue("state"), QStringLiteral("0"));
    EXPECT_EQ(IniValue("alarm"), QStringLiteral("1"));
    EXPECT_EQ(Shell().Window(), nullptr);
}

// Opened from the tray, the window is made then, shows the clock as it is
// now, and hides into the tray again when it is closed.
TEST_F(ClockShellTest, OpenedTheWindowShowsTheClockAsItIsAndHidesAgain)
{
    WriteIni({"[settings]", "state=0", "constant=3"});
    StartInTheTray();
    Model().Set(&SSettings::Constant, 7);
    Model().Perform(InstanceCommand::Show);
    ASSERT_NE(Shell().Window(), nullptr);
    TfrmMain& form = *Shell().Window();
    EXPECT_EQ(frmMain, &form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(Shell().TrayActive());
    EXPECT_EQ(Child<QComboBox>(form, "cboConstant")->currentIndex(), 7);
    form.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
    EXPECT_TRUE(Shell().Presence().isHiddenInTray());
    EXPECT_EQ(Model().Settings().State, 0);
}

// Catches a shell that keeps the clock awake (a setting written back at
// every wake-up re-arms its timer): in the tray on the real clock, with the
// alarm and events hours away, the event loop wakes it once, for its first
// look, and not again; and a wake-up that the shell's runner does not run.
TEST_F(ClockShellTest, InTheTrayTheClockSleepsWhileNothingCanBeDue)
{
    DateTime::SetClock({});
    QStringList lines{"[settings]", "state=0", "alarm=1", "time=" + DateTime::FormatHourMinute(DateTime::Now() + 0.5)};
    for (int n = 1; n <= 50; ++n)
        lines << QStringLiteral("[event%1]").arg(n)
              << "time=" + DateTime::FormatHourMinute(DateTime::Now() + 0.25 + n / 1440.0) + ":00"
              << QStringLiteral("desc=E");
    WriteIni(lines);
    int wakes = 0;
    FShell = std::make_unique<ClockShell>(NewClock());
    QObject::connect(&Model().Timer(), &WallClockTimer::woken, [&] { ++wakes; });
    FShell->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FShell->Presence().isHiddenInTray(); }, 5000));
    QTest::qWait(3000);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(Model().Timer().isArmed());
}
