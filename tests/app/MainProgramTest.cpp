// The real program, started as a user starts it: from a folder of its own,
// with no command line.
#include "MemIniFile.h"
#include "MonitorRecorder.h"
#include "NoSessionBus.h"
#include "PulseTestSupport.h"
#include "SoundFixtures.h"
#include "ProgramRun.h"
#include "WaitUntil.h"

#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <csignal>

namespace {

// Whether the process has a handler of its own for the signal (its SigCgt).
bool Catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

class MainProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // A copy, not a link: the program finds its settings beside the
        // executable it really is.
        const QString built = qEnvironmentVariable("HORALIA_RUNTIME_DIR") + QStringLiteral("/horalia");
        ASSERT_TRUE(QFile::copy(built, Program())) << built.toStdString();
        QFile::setPermissions(Program(), QFile::permissions(built));
    }

    void TearDown() override
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    QString Program() const { return FFolder.filePath(QStringLiteral("horalia")); }
    QString IniPath() const { return FFolder.filePath(QStringLiteral("horalia.ini")); }

    void WriteIni(const QByteArray& bytes)
    {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void Launch(const QString& platform, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A session of its own, unless the test gives it a bus: a program that
        // runs in the same session (another test's, or the user's own clock)
        // would take this start for a second one and end it.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), NoSessionBus(FFolder.path()));
        environment.insert(extra);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FFolder.filePath(QStringLiteral("config")));
        const QString runtime = FFolder.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        FProcess.setProcessEnvironment(environment);
        // Started from elsewhere: the program must still find its own folder.
        FProcess.setWorkingDirectory(QDir::tempPath());
        FProcess.start(Program(), {});
        ASSERT_TRUE(FProcess.waitForStarted());
    }

    // libfaketime's clock for the program, from the given start ("@2026-12-19 10:00:00", optionally " x100").
    static QProcessEnvironment FakeClock(const QString& start)
    {
        QProcessEnvironment clock;
        clock.insert(QStringLiteral("LD_PRELOAD"), qEnvironmentVariable("HORALIA_FAKETIME_LIBRARY"));
        clock.insert(QStringLiteral("FAKETIME"), start);
        // The sanitizers' runtime would otherwise refuse a library loaded before it.
        clock.insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        return clock;
    }

    static QString Run(const QString& program, const QStringList& arguments) { return ToolOutput(program, arguments); }

    QTemporaryDir FFolder;
    QProcess FProcess;
};

} // namespace

// Start-up faults that the window tests cannot see: the entry, the event
// loop and the program's own folder.
TEST_F(MainProgramTest, StartsAndKeepsRunningWithoutTouchingItsSettings)
{
    WriteIni("[settings]\r\nwelcome=missing.wav\r\nstate=0\r\n");
    const QByteArray before = QFileInfo(IniPath()).lastModified().toString(Qt::ISODateWithMs).toUtf8();
    Launch(QStringLiteral("offscreen"));
    EXPECT_FALSE(FProcess.waitForFinished(1500)) << "the program ended by itself";
    EXPECT_EQ(QFileInfo(IniPath()).lastModified().toString(Qt::ISODateWithMs).toUtf8(), before);
}

// How most sessions end the programs still running at log-out: the settings
// are saved as by the exit command, and the program ends normally.
TEST_F(MainProgramTest, TermAndHangUpSaveAndEnd)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        WriteIni("[settings]\r\nstate=0\r\n");
        Launch(QStringLiteral("offscreen"));
        // Past start-up: a signal before the program handles it ends it as
        // the system's default does, which no session waits for.
        ASSERT_TRUE(::WaitUntil([&] { return Catches(FProcess.processId(), signal); }, std::chrono::seconds(10)))
            << "signal " << signal;
        ::kill(FProcess.processId(), signal);
        ASSERT_TRUE(FProcess.waitForFinished(10000)) << "signal " << signal;
        EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(FProcess.exitCode(), 0);
        const TMemIniFile saved(IniPath());
        EXPECT_EQ(saved.ReadString("settings", "constant", "<missing>"), QStringLiteral("0")) << "signal " << signal;
        EXPECT_EQ(saved.ReadString("settings", "state", "<missing>"), QStringLiteral("0"));
    }
}

// On a real display, driven as a user drives it.
class MainProgramOnDisplayTest : public MainProgramTest {
protected:
    void SetUp() override
    {
        const QString display = qEnvironmentVariable("HORALIA_TEST_DISPLAY");
        if (display.isEmpty())
            GTEST_SKIP() << "needs a display: run under scripts/with-services.sh";
        qputenv("DISPLAY", display.toLocal8Bit());
        MainProgramTest::SetUp();
    }

    // A window manager and a slow build take their time: ten seconds.
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        return ::WaitUntil(condition, std::chrono::seconds(10));
    }

    static bool MapStateIs(const QString& window, const char* state)
    {
        return Run(QStringLiteral("xwininfo"), {"-id", window}).contains(state);
    }

    // The first visible window of the program whose title matches (case
    // matters, unlike to xdotool: Qt's hidden leader window is "horalia");
    // with visible false, also one that is minimised or hidden.
    QString WaitForWindow(const QString& title, bool visible = true)
    {
        QStringList arguments{"search", "--all", "--pid", QString::number(FProcess.processId()), "--name", title};
        if (visible)
            arguments.insert(2, "--onlyvisible");
        const QRegularExpression pattern(title);
        QString found;
        WaitUntil([&] {
            for (const QString& window : Run(QStringLiteral("xdotool"), arguments).split('\n', Qt::SkipEmptyParts)) {
                if (pattern.match(Run(QStringLiteral("xdotool"), {"getwindowname", window})).hasMatch()) {
                    found = window;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static bool IsIconic(const QString& window)
    {
        return Run(QStringLiteral("xprop"), {"-id", window, "WM_STATE"}).contains("Iconic");
    }

    // Hidden: neither shown nor minimised to a task bar.
    static bool IsHidden(const QString& window)
    {
        return MapStateIs(window, "IsUnMapped") && !IsIconic(window);
    }

    // The program's windows that are on the screen: with the main window
    // hidden, the icon docked in a notification area.
    QString VisibleWindows() const
    {
        return Run(QStringLiteral("xdotool"),
                   {"search", "--all", "--onlyvisible", "--pid", QString::number(FProcess.processId()), "--name", ""});
    }

    // A notification area along the bottom left corner of the screen.
    static void StartTray(QProcess& tray)
    {
        tray.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width",
                                              "200", "--heighttype", "pixel", "--height", "24"});
        ASSERT_TRUE(tray.waitForStarted());
    }
};

// The window manager, from the window's hints as it read them when it took
// the window, offers neither a maximise nor a resize. (openbox 3.6 still
// draws its maximise button for a window with a minimise button, in its
// disabled look: it keeps the button's place in the title bar.)
TEST_F(MainProgramOnDisplayTest, TheWindowCannotBeMaximisedOrResized)
{
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());
    QString actions;
    ASSERT_TRUE(WaitUntil([&] {
        actions = Run(QStringLiteral("xprop"), {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
        return actions.contains("_NET_WM_ACTION_MOVE");
    })) << actions.toStdString();
    EXPECT_FALSE(actions.contains("MAXIMIZE")) << actions.toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE")) << actions.toStdString();
}

// A task bar groups and names the window by its class: catches the file's
// lower-case name there.
TEST_F(MainProgramOnDisplayTest, TheWindowsClassIsTheProgramsName)
{
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());
    const QString wmClass = Run(QStringLiteral("xprop"), {"-id", window, "WM_CLASS"});
    EXPECT_EQ(wmClass.trimmed(), QStringLiteral("WM_CLASS(STRING) = \"horalia\", \"Horalia\"")) << wmClass.toStdString();
}

TEST_F(MainProgramOnDisplayTest, TheExitButtonEndsTheProgramAndSavesStateOne)
{
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());
    // The first page's "Выход" button, in the window's own coordinates.
    Run(QStringLiteral("xdotool"), {"mousemove", "--window", window, "325", "117", "click", "1"});
    ASSERT_TRUE(FProcess.waitForFinished(10000));
    EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProcess.exitCode(), 0);
    EXPECT_EQ(TMemIniFile(IniPath()).ReadString("settings", "state", "<missing>"), QStringLiteral("1"));
}

TEST_F(MainProgramOnDisplayTest, AFailedStartIsShownAndTheProgramEnds)
{
    // A folder where the settings file should be: it cannot be read.
    ASSERT_TRUE(QDir().mkdir(IniPath()));
    Launch(QStringLiteral("xcb"));
    const QString box = WaitForWindow(QStringLiteral("."));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_FALSE(FProcess.waitForFinished(500)) << "the error must wait for the user";
    // A later start is not told that a clock took its command: none runs.
    QProcess later;
    later.setProcessEnvironment(FProcess.processEnvironment());
    later.start(Program(), {QStringLiteral("--say")});
    if (later.waitForFinished(2000)) {
        EXPECT_NE(later.exitCode(), 0) << "handed over to a clock whose start failed";
    }
    later.kill();
    later.waitForFinished();
    Run(QStringLiteral("xdotool"), {"windowactivate", "--sync", box});
    Run(QStringLiteral("xdotool"), {"key", "--window", box, "Return"});
    // The box goes with the press, and the release may never reach the
    // server: a Return held down would repeat into the next test's windows.
    Run(QStringLiteral("xdotool"), {"keyup", "Return"});
    ASSERT_TRUE(FProcess.waitForFinished(10000));
    EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProcess.exitCode(), 1) << "a start that failed ended as if it had run";
}

// With a notification area: minimising hides the window into it, and a
// double click on the icon brings the window back.
TEST_F(MainProgramOnDisplayTest, MinimisingHidesIntoTheTrayAndADoubleClickRestores)
{
    const QString screen = Run(QStringLiteral("xdotool"), {"getdisplaygeometry"});
    const int screenHeight = screen.section(' ', 1, 1).toInt();
    ASSERT_GT(screenHeight, 0);
    QProcess tray;
    StartTray(tray);
    // Its notification area up before the program looks for one.
    ASSERT_TRUE(WaitUntil([&] {
        return !Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(tray.processId())})
                    .isEmpty();
    }));

    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());
    // A slow start (a sanitizer build on two cores) may not have the window
    // managed yet when the first request comes: ask again until it is saved.
    int polls = 0;
    ASSERT_TRUE(WaitUntil([&] {
        if (polls++ % 20 == 0)
            Run(QStringLiteral("xdotool"), {"windowminimize", window});
        return QFileInfo::exists(IniPath());
    }));
    EXPECT_EQ(TMemIniFile(IniPath()).ReadString("settings", "state", "<missing>"), QStringLiteral("0"));
    ASSERT_TRUE(WaitUntil([&] { return MapStateIs(window, "IsUnMapped"); }));
    // Hidden, not merely minimised to a task bar.
    EXPECT_FALSE(IsIconic(window));

    Run(QStringLiteral("xdotool"), {"mousemove", "12", QString::number(screenHeight - 12), "click", "--repeat", "2",
                                    "--delay", "80", "1"});
    EXPECT_TRUE(WaitUntil([&] { return MapStateIs(window, "IsViewable"); }));

    tray.terminate();
    tray.waitForFinished();
}

// A tray that draws a dark panel and gives its icons no visual with alpha
// (trayer, tint2 without a compositor): catches the icon drawn on a square
// of the window's own light grey around its round picture.
TEST_F(MainProgramOnDisplayTest, TheDockedIconShowsTheTrayAroundItsPicture)
{
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width",
                                          "200", "--heighttype", "pixel", "--height", "24", "--transparent", "true",
                                          "--tint", "0x202020", "--alpha", "0"});
    ASSERT_TRUE(tray.waitForStarted());
    WriteIni("[settings]\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"));
    QString icon;
    ASSERT_TRUE(WaitUntil([&] {
        icon = VisibleWindows().section(QLatin1Char('\n'), 0, 0).trimmed();
        return !icon.isEmpty();
    })) << "the icon never docked";
    // The picture's top left corner, outside its round face, as the screen shows it.
    QByteArray corner;
    ASSERT_TRUE(WaitUntil([&] {
        QProcess grab;
        grab.start(QStringLiteral("import"), {"-window", icon, "-crop", "2x2+0+0", "ppm:-"});
        grab.waitForFinished();
        const QByteArray ppm = grab.readAllStandardOutput();
        corner = ppm.right(3);
        return ppm.startsWith("P6") && ppm.size() > 12;
    }));
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(uchar(corner[channel]), 0x60) << "colour #" << corner.toHex().toStdString() << ", not the panel's";
    tray.terminate();
    tray.waitForFinished();
}

// Started hidden into a notification area, as an autostarted clock is: the
// icon is docked and no window is made (nor laid out, with its fonts) until
// the user opens it; a double click then brings it shown.
TEST_F(MainProgramOnDisplayTest, AHiddenStartMakesNoWindowUntilTheIconIsDoubleClicked)
{
    const int screenHeight = Run(QStringLiteral("xdotool"), {"getdisplaygeometry"}).section(' ', 1, 1).toInt();
    ASSERT_GT(screenHeight, 0);
    QProcess tray;
    StartTray(tray);
    ASSERT_TRUE(WaitUntil([&] {
        return !Run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(tray.processId())})
                    .isEmpty();
    }));
    WriteIni("[settings]\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"));
    EXPECT_TRUE(WaitUntil([&] { return !VisibleWindows().trimmed().isEmpty(); })) << "no icon docked";
    const QStringList named{"search", "--all", "--pid", QString::number(FProcess.processId()), "--name", "^Horalia$"};
    EXPECT_EQ(Run(QStringLiteral("xdotool"), named).trimmed(), QString()) << "a window made for the tray";

    Run(QStringLiteral("xdotool"), {"mousemove", "12", QString::number(screenHeight - 12), "click", "--repeat", "2",
                                    "--delay", "80", "1"});
    EXPECT_FALSE(WaitForWindow(QStringLiteral("^Horalia$")).isEmpty()) << "the window did not come";
    tray.terminate();
    tray.waitForFinished();
}

// A panel that starts after the program (autostart races it), and a panel
// restart: the window in the tray follows the notification area without the
// user doing anything, and is never left without a way back.
TEST_F(MainProgramOnDisplayTest, TheWindowFollowsANotificationAreaThatComesLateGoesAndComesBack)
{
    WriteIni("[settings]\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"), false);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window); })) << "no tray: minimised to the task bar";

    QProcess tray;
    QElapsedTimer since;
    for (const char* round : {"a tray that comes late", "a tray that comes back"}) {
        StartTray(tray);
        since.start();
        EXPECT_TRUE(WaitUntil([&] { return IsHidden(window) && !VisibleWindows().isEmpty(); })) << round;
        std::printf("%s: window hidden and icon docked after %lld ms\n", round, since.elapsed());

        tray.terminate();
        ASSERT_TRUE(tray.waitForFinished());
        since.start();
        EXPECT_TRUE(WaitUntil([&] { return IsIconic(window); })) << round << ": back on the task bar";
        std::printf("%s, then gone: minimised after %lld ms\n", round, since.elapsed());
    }
    // Restored from the task bar, it is the shown window again.
    Run(QStringLiteral("xdotool"), {"windowactivate", window});
    EXPECT_TRUE(WaitUntil([&] { return MapStateIs(window, "IsViewable"); }));
}

// The same with a StatusNotifierItem tray (KDE Plasma, GNOME's AppIndicator,
// waybar): the icon registers with the watcher on the session bus; the
// window hides only once a host draws the icon (here 2 s after the clock
// starts), and a watcher that goes away (a panel restart) puts the window
// back on the task bar until one comes back.
class MainProgramStatusNotifierTest : public MainProgramOnDisplayTest {
protected:
    void SetUp() override
    {
        MainProgramOnDisplayTest::SetUp();
        if (IsSkipped())
            return;
        FBus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(FBus.waitForReadyRead(5000));
        FSession.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(FBus.readLine()).trimmed());
    }

    void TearDown() override
    {
        if (FWatcher.state() != QProcess::NotRunning) {
            ::kill(pid_t(FWatcher.processId()), SIGCONT);
            FWatcher.kill();
            FWatcher.waitForFinished();
        }
        MainProgramOnDisplayTest::TearDown();
        FBus.kill();
        FBus.waitForFinished();
    }

    void StartWatcher(const QStringList& arguments = {})
    {
        FWatcher.setProcessEnvironment(FSession);
        FWatcher.start(qEnvironmentVariable("HORALIA_STATUS_NOTIFIER_WATCHER"), arguments);
        ASSERT_TRUE(FWatcher.waitForReadyRead(5000)) << "the watcher did not start";
        FRegistrations = QString::fromUtf8(FWatcher.readAllStandardOutput());
    }

    // The watcher has printed this.
    bool Said(const QString& line)
    {
        FWatcher.waitForReadyRead(50);
        FRegistrations += QString::fromUtf8(FWatcher.readAllStandardOutput());
        return FRegistrations.contains(line);
    }
    // A line "registered SERVICE" (after the watcher's first line).
    bool Registered() { return Said(QStringLiteral("\nregistered ")); }

    // A second start of the program in the same session, a command for the
    // clock: its exit status, 0 once the clock has taken it.
    int Command(const QStringList& arguments, const char* what)
    {
        QProcess command;
        command.setProcessEnvironment(FProcess.processEnvironment());
        QElapsedTimer since;
        since.start();
        command.start(Program(), arguments);
        command.waitForFinished(30000);
        std::printf("%s: answered in %lld ms\n", what, since.elapsed());
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    }

    QProcess FBus;
    QProcessEnvironment FSession;
    QProcess FWatcher;
    QString FRegistrations;
};

TEST_F(MainProgramStatusNotifierTest, TheWindowFollowsAHostThatComesLateGoesAndComesBack)
{
    StartWatcher({"--host-after", "2000"});
    WriteIni("[settings]\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"), FSession);
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"), false);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window); })) << "no host yet: minimised to the task bar";
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(WaitUntil([&] { return IsHidden(window); })) << "the host came: hidden into the tray";
    EXPECT_TRUE(WaitUntil([&] { return Registered(); })) << "the icon did not register with the watcher";
    std::printf("a host 2 s after the clock: hidden %lld ms after the window stood minimised\n", since.elapsed());

    FWatcher.terminate();
    ASSERT_TRUE(FWatcher.waitForFinished());
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window); })) << "no tray: minimised to the task bar";

    StartWatcher();
    EXPECT_TRUE(WaitUntil([&] { return Registered(); })) << "the icon did not register with the new watcher";
    EXPECT_TRUE(WaitUntil([&] { return IsHidden(window); }));
    // Hidden after it stood minimised: it must still come back.
    EXPECT_EQ(Command({"--show"}, "--show"), 0);
    EXPECT_TRUE(WaitUntil([&] { return MapStateIs(window, "IsViewable"); })) << "the window did not come back";

    // Minimised by the user into the tray, and the tray goes: minimised, not shown.
    Run(QStringLiteral("xdotool"), {"windowminimize", window});
    EXPECT_TRUE(WaitUntil([&] { return IsHidden(window); })) << "minimised into the tray";
    FWatcher.terminate();
    ASSERT_TRUE(FWatcher.waitForFinished());
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window); })) << "no tray: minimised to the task bar";
    EXPECT_FALSE(MapStateIs(window, "IsViewable"));
}

// Closing the shown window while a watcher is there but no host draws the
// icon: the window goes to the task bar, and the clock goes on.
TEST_F(MainProgramStatusNotifierTest, ACloseWhileNoHostShowsTheIconMinimisesAndTheClockRuns)
{
    StartWatcher({"--no-host"});
    WriteIni("[settings]\r\nstate=1\r\n");
    Launch(QStringLiteral("xcb"), FSession);
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return Said(QStringLiteral("asked for a host")); })) << "the clock knows the watcher";
    for (const char* close : {"the shown window", "the window minimised in the tray's place"}) {
        Run(QStringLiteral("wmctrl"), {"-i", "-c", window});
        EXPECT_TRUE(WaitUntil([&] { return IsIconic(window); })) << close;
        EXPECT_FALSE(FProcess.waitForFinished(1500)) << close << ": the clock ended";
    }
}

// A watcher that stops answering (a panel that hangs): the clock started
// then and the clock already in the tray both take commands at once, and
// the window comes back on the first request. In the tray from its start,
// the clock has made no window until then.
TEST_F(MainProgramStatusNotifierTest, AStoppedWatcherHoldsNothingUp)
{
    StartWatcher();
    WriteIni("[settings]\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"), FSession);
    ASSERT_TRUE(WaitUntil([&] { return Registered(); }));
    const QStringList named{"search", "--all", "--pid", QString::number(FProcess.processId()), "--name", "^Horalia$"};
    EXPECT_EQ(Run(QStringLiteral("xdotool"), named).trimmed(), QString()) << "a window made for the tray";

    ::kill(pid_t(FWatcher.processId()), SIGSTOP);
    EXPECT_EQ(Command({"--say"}, "--say with the watcher stopped"), 0) << "the clock did not answer";
    EXPECT_EQ(Command({}, "a start with the watcher stopped"), 0) << "the clock did not answer";
    EXPECT_FALSE(WaitForWindow(QStringLiteral("^Horalia$")).isEmpty()) << "the window did not come";

    // A new clock that meets the stopped watcher at its start.
    FProcess.kill();
    FProcess.waitForFinished();
    WriteIni("[settings]\r\nstate=1\r\n");
    Launch(QStringLiteral("xcb"), FSession);
    EXPECT_FALSE(WaitForWindow(QStringLiteral("^Horalia$")).isEmpty()) << "the window did not come";
}

// Where no notification area exists (a stock GNOME desktop), the window
// stands minimised on the task bar: a popup is a window of its own that the
// window manager does not tie to it, and it leaves it minimised.
TEST_F(MainProgramOnDisplayTest, APopupIsAWindowOfItsOwnAndLeavesTheMinimisedWindowAlone)
{
    WriteIni("[settings]\r\nalarm=1\r\ntime=07:00\r\npopup=1\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"), FakeClock(QStringLiteral("@2026-12-19 06:59:54")));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"), false);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window); }));

    const QString popup = WaitForWindow(QStringLiteral("^Событие Horalia$"));
    ASSERT_FALSE(popup.isEmpty()) << "no alarm popup at 07:00";
    EXPECT_TRUE(Run(QStringLiteral("xprop"), {"-id", popup, "WM_TRANSIENT_FOR"}).contains("not found"));
    QThread::msleep(500);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(MapStateIs(popup, "IsViewable"));
}

// "Close" on the task bar entry of the window that stands minimised in the
// tray's place (no tray on this desktop) leaves it there: the clock goes on.
TEST_F(MainProgramOnDisplayTest, CloseOnTheMinimisedWindowLeavesItThereAndTheClockRuns)
{
    WriteIni("[settings]\r\nstate=0\r\n");
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"), false);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window); }));
    // Through the window manager, as a task bar asks it.
    Run(QStringLiteral("wmctrl"), {"-i", "-c", window});
    EXPECT_FALSE(FProcess.waitForFinished(1500)) << "the clock ended";
    EXPECT_TRUE(IsIconic(window));
}

// The program's sound on each server: the test launches it with that server's address.
class MainProgramSoundTest : public MainProgramOnDisplayTest, public testing::WithParamInterface<SoundStack> {
protected:
    void SetUp() override
    {
        FServer = SharedTestServer(GetParam());
        if (!FServer.available())
            GTEST_SKIP() << "no " << StackName(GetParam()) << " test server: run under scripts/with-services.sh";
        MainProgramOnDisplayTest::SetUp();
    }

    void Launch(const QString& platform, QProcessEnvironment extra = {})
    {
        extra.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(FServer.address));
        MainProgramTest::Launch(platform, extra);
    }

    std::unique_ptr<MonitorRecorder> Recorder() const
    {
        return std::make_unique<MonitorRecorder>(FServer.sink, FServer.address, RecorderLatencyMs(GetParam()));
    }

    TestSoundServer FServer;
};
HORALIA_ON_BOTH_STACKS(MainProgramSoundTest);

// libfaketime runs every clock of the program fast, as the schedule is tried
// at high rates; the sound server keeps real time, and the program must still
// be heard whole rather than giving up on a server that seems to lag.
TEST_P(MainProgramSoundTest, TheWelcomeSoundPlaysWholeOnAFastClock)
{
    const QString faketime = qEnvironmentVariable("HORALIA_FAKETIME_LIBRARY");
    ASSERT_TRUE(QFileInfo::exists(faketime)) << "libfaketime not found: " << faketime.toStdString();
    ASSERT_TRUE(SoundFixtures::WriteTone(FFolder.filePath(QStringLiteral("welcome.wav")),
                                         { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 500, 1500 }));
    WriteIni("[settings]\r\nwelcome=welcome.wav\r\nstate=0\r\n");

    const auto recorder = Recorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    Launch(QStringLiteral("offscreen"), FakeClock(QStringLiteral("@2026-12-19 10:00:00 x100")));
    EXPECT_TRUE(recorder->waitUntilHeard(1, std::chrono::seconds(1)));
    const std::vector<float> samples = recorder->stop();

    const auto [first, last] = SoundFixtures::LoudSpan(samples);
    const double ms = 1000.0 * double(last - first) / MonitorRecorder::RateHz;
    EXPECT_NEAR(ms, 1500, 25) << "the welcome sound should play whole";
    EXPECT_LE(SoundFixtures::LongestQuietRun(samples, first, last), size_t(MonitorRecorder::RateHz / 1000));
}

// "Сказать" clicked on the real window: the words of the announcement in
// order, one after another without a gap, the chimes found by their
// upper-cased Windows spelling, and nothing at all in the 1.5 s after the
// last word.
TEST_P(MainProgramSoundTest, SayIsHeardWholeAndNothingFollows)
{
    const struct { const char* file; double hz; } words[] = { { "now.wav", 400 }, { "bell0.wav", 550 }, { "bell1.wav", 700 } };
    ASSERT_TRUE(QDir(FFolder.path()).mkdir(QStringLiteral("voicelib")));
    for (const auto& word : words)
        ASSERT_TRUE(SoundFixtures::WriteTone(FFolder.filePath(QStringLiteral("voicelib/") + word.file),
                                             { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, word.hz, 250 }));
    // "сейчас", then the chimes bell0 and bell1.
    WriteIni("[settings]\r\nph0=2\r\nph1=9\r\nph2=10\r\nstate=1\r\n");
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());

    const auto recorder = Recorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    // The first page's "Сказать" button, in the window's own coordinates.
    Run(QStringLiteral("xdotool"), {"mousemove", "--window", window, "325", "85", "click", "1"});
    EXPECT_TRUE(recorder->waitUntilHeard(1, std::chrono::milliseconds(1600)));
    const std::vector<float> samples = recorder->stop();

    const auto segments = SoundFixtures::ToneSegments(samples, MonitorRecorder::RateHz, { 400, 550, 700 });
    ASSERT_EQ(segments.size(), 3u) << SoundFixtures::Describe(segments);
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].hz, words[i].hz) << SoundFixtures::Describe(segments);
        EXPECT_NEAR(segments[i].lengthMs(), 250, 25) << SoundFixtures::Describe(segments);
    }
    const auto [first, last] = SoundFixtures::LoudSpan(samples);
    EXPECT_NEAR(1000.0 * double(last - first) / MonitorRecorder::RateHz, 750, 15) << "nothing may follow the last word";
    EXPECT_LE(SoundFixtures::LongestQuietRun(samples, first, last), size_t(MonitorRecorder::RateHz / 1000));
}

// «Выход» while a long sound plays (a user's alarm song of minutes): the
// sound stops with the program, which ends at once instead of freezing its
// window until the song is over.
TEST_P(MainProgramSoundTest, ExitStopsALongSoundAndEndsAtOnce)
{
    ASSERT_TRUE(SoundFixtures::WriteTone(FFolder.filePath(QStringLiteral("song.wav")),
                                         { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 500, 20000 }));
    WriteIni("[settings]\r\nwelcome=song.wav\r\nstate=1\r\n");
    const auto recorder = Recorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    Launch(QStringLiteral("xcb"));
    const QString window = WaitForWindow(QStringLiteral("^Horalia$"));
    ASSERT_FALSE(window.isEmpty());
    // The song plays, and the window is where the click goes.
    ASSERT_TRUE(recorder->waitUntilHeard(1, std::chrono::milliseconds(0)));
    ASSERT_TRUE(WaitUntil([&] { return MapStateIs(window, "IsViewable"); }));

    const auto clicked = MonitorRecorder::Clock::now();
    // The first page's "Выход" button, in the window's own coordinates.
    Run(QStringLiteral("xdotool"), {"mousemove", "--window", window, "325", "117", "click", "1"});
    ASSERT_TRUE(FProcess.waitForFinished(10000));
    const double exitMs = std::chrono::duration<double, std::milli>(MonitorRecorder::Clock::now() - clicked).count();
    // Whatever still sounds after the exit, until it has been quiet a while.
    EXPECT_TRUE(recorder->waitUntilHeard(1, std::chrono::milliseconds(300)));
    const double clickSample = recorder->sampleAt(clicked);
    const std::vector<float> samples = recorder->stop();

    EXPECT_LT(exitMs, 2000) << "the exit must not wait for the song";
    const double heardAfterClickMs = 1000.0 * (double(SoundFixtures::LoudSpan(samples).second) - clickSample)
                                     / MonitorRecorder::RateHz;
    EXPECT_LT(heardAfterClickMs, 400) << "the song stops with the program";
    std::printf("exit took %.0f ms; the song went on for %.0f ms after the click\n", exitMs, heardAfterClickMs);
}
