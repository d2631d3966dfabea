// The real program started twice for one user on one display, as a desktop
// starts it (autostart, then the launcher or a keyboard shortcut), with a
// session bus and without one.
#include "MemIniFile.h"
#include "MonitorRecorder.h"
#include "PrivateSessionBus.h"
#include "ProgramRun.h"
#include "TwoClockCopies.h"
#include "SoundFixtures.h"
#include "WaitUntil.h"

#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class Bus { Session, None };

constexpr double BellHz = 880;
constexpr int BellMs = 300;

class InstanceProgramTest : public testing::TestWithParam<Bus>, protected TwoClockCopies {
protected:
    void SetUp() override
    {
        FDisplay = qEnvironmentVariable("HORALIA_TEST_DISPLAY");
        if (FDisplay.isEmpty())
            GTEST_SKIP() << "needs a display: run under scripts/with-services.sh";
        ASSERT_TRUE(MakeCopies());
        ASSERT_TRUE(SoundFixtures::WriteTone(FFolder.filePath(QStringLiteral("clock/voicelib/bell0.wav")),
                                             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, BellHz, BellMs}));
        if (GetParam() == Bus::Session) {
            FBus = std::make_unique<PrivateSessionBus>();
            ASSERT_FALSE(FBus->Address().isEmpty()) << "dbus-daemon did not start";
        }
        // Started hidden: with no notification area it waits minimised.
        ASSERT_TRUE(WriteIni("[settings]\r\nph0=9\r\nstate=0\r\n"));
    }

    void TearDown() override { StopClock(); }

    QByteArray IniStamp() const { return QFileInfo(IniPath()).lastModified().toString(Qt::ISODateWithMs).toUtf8(); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = CopiesEnvironment(FBus ? FBus->Address() : QString());
        environment.insert(QStringLiteral("DISPLAY"), FDisplay);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), FFolder.filePath(QStringLiteral("no-system-defaults")));
        return environment;
    }

    // The clock, from the first copy; it keeps running.
    void StartClock(const QStringList& arguments = {})
    {
        FClock.setProcessEnvironment(Environment());
        FClock.start(Program("clock"), arguments);
        ASSERT_TRUE(FClock.waitForStarted());
    }

    // A later start from the other copy, run to its end.
    SRun RunLater(const QStringList& arguments = {}) const
    {
        return TwoClockCopies::RunLater(arguments, Environment());
    }

    static QString Tool(const QString& program, const QStringList& arguments) { return ToolOutput(program, arguments); }

    // A clock starting beside a busy suite takes its time: ten seconds.
    static bool Eventually(const std::function<bool()>& condition)
    {
        return WaitUntil(condition, std::chrono::seconds(10));
    }

    // The main window of the running clock, shown or not, once the window
    // manager has taken it on (Qt's hidden leader window has the name too).
    QString ClockWindow() const
    {
        QString window;
        Eventually([&] {
            const QStringList managed = Tool(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST"})
                                            .split(QRegularExpression(QStringLiteral("[ ,]+")));
            const QStringList named = Tool(QStringLiteral("xdotool"), {"search", "--pid", QString::number(FClock.processId()),
                                                                    "--name", "^Horalia$"}).split('\n');
            for (const QString& candidate : named) {
                if (!candidate.isEmpty() && managed.contains(QStringLiteral("0x%1").arg(candidate.toULong(), 0, 16)))
                    window = candidate;
            }
            return !window.isEmpty();
        });
        return window;
    }

    static bool Viewable(const QString& window)
    {
        return Tool(QStringLiteral("xwininfo"), {"-id", window}).contains("IsViewable");
    }

    // Minimised by the window manager, which has taken the window on.
    static bool Iconic(const QString& window)
    {
        return Tool(QStringLiteral("xprop"), {"-id", window, "WM_STATE"}).contains("Iconic");
    }

private:
    QString FDisplay;
    std::unique_ptr<PrivateSessionBus> FBus;
};

std::string BusName(const testing::TestParamInfo<Bus>& info)
{
    return info.param == Bus::Session ? "WithSessionBus" : "WithoutSessionBus";
}

} // namespace

// A second start must not run a second clock beside the first (both would
// speak, and the last to exit would overwrite the other's settings).
TEST_P(InstanceProgramTest, ASecondStartShowsTheRunningClocksWindowAndEnds)
{
    StartClock();
    const QString window = ClockWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(Eventually([&] { return Iconic(window); })) << "the clock should start hidden";
    const QByteArray settings = IniStamp();

    const SRun later = RunLater();
    EXPECT_EQ(later.exitCode, 0) << later.err.toStdString();
    EXPECT_LT(later.ms, 1000);
    EXPECT_TRUE(Eventually([&] { return Viewable(window); })) << "the running clock shows its window";
    EXPECT_EQ(FClock.state(), QProcess::Running);
    EXPECT_EQ(IniStamp(), settings) << "nothing else changes in the running clock";
}

// --say from a keyboard shortcut: the first starts the clock, which says it
// once it is up; the second is said by that clock, once.
TEST_P(InstanceProgramTest, SayIsHeardOnceEachTime)
{
    const QString sink = qEnvironmentVariable("HORALIA_TEST_SINK");
    if (sink.isEmpty())
        GTEST_SKIP() << "needs the test sink: run under scripts/with-services.sh";
    MonitorRecorder recorder(sink.toStdString());
    ASSERT_TRUE(recorder.waitUntilRecording());
    StartClock({"--say"});
    ASSERT_FALSE(ClockWindow().isEmpty());
    EXPECT_TRUE(recorder.waitUntilHeard(1, std::chrono::milliseconds(500)));
    const SRun later = RunLater({"--say"});
    EXPECT_EQ(later.exitCode, 0) << later.err.toStdString();
    // Long enough for a third to be heard.
    EXPECT_TRUE(recorder.waitUntilHeard(2, std::chrono::milliseconds(1000)));
    const auto segments = SoundFixtures::ToneSegments(recorder.stop(), MonitorRecorder::RateHz, {BellHz});
    ASSERT_EQ(segments.size(), 2u) << SoundFixtures::Describe(segments);
    for (const auto& segment : segments)
        EXPECT_NEAR(segment.lengthMs(), BellMs, 30) << SoundFixtures::Describe(segments);
    EXPECT_EQ(FClock.state(), QProcess::Running);
}

// --quit ends the clock as "Выход" does, saving; with no clock it does nothing.
TEST_P(InstanceProgramTest, QuitEndsTheClockAndItsSettingsAreWritten)
{
    ASSERT_TRUE(WriteIni("[settings]\r\nstate=0\r\n"));
    StartClock();
    ASSERT_FALSE(ClockWindow().isEmpty());
    const SRun quit = RunLater({"--quit"});
    EXPECT_EQ(quit.exitCode, 0) << quit.err.toStdString();
    ASSERT_TRUE(FClock.waitForFinished(10000)) << "the clock did not exit";
    EXPECT_EQ(FClock.exitCode(), 0);
    const TMemIniFile saved(IniPath());
    EXPECT_EQ(saved.ReadString("settings", "constant", "<missing>"), QStringLiteral("0")) << "every setting is written";
    EXPECT_EQ(saved.ReadString("settings", "state", "<missing>"), QStringLiteral("0"));

    const QByteArray settings = IniStamp();
    const SRun nothingRuns = RunLater({"--quit"});
    EXPECT_EQ(nothingRuns.exitCode, 0) << nothingRuns.err.toStdString();
    EXPECT_LT(nothingRuns.ms, 1000) << "with no clock, --quit starts none";
    EXPECT_EQ(IniStamp(), settings);
}

TEST_P(InstanceProgramTest, AWrongCommandLineLeavesTheClockAlone)
{
    StartClock();
    const QString window = ClockWindow();
    ASSERT_TRUE(Eventually([&] { return Iconic(window); }));
    const QByteArray settings = IniStamp();
    const SRun wrong = RunLater({"--shwo"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("'--shwo'")) << wrong.err.toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(Iconic(window)) << "the running clock was not asked to show itself";
    EXPECT_EQ(FClock.state(), QProcess::Running);
    EXPECT_EQ(IniStamp(), settings);
}

// A clock killed outright leaves its lock and socket files, and perhaps its
// bus name for a moment: none of it may keep the next clock from starting.
TEST_P(InstanceProgramTest, AKilledClockDoesNotKeepALaterStartFromRunning)
{
    StartClock();
    ASSERT_FALSE(ClockWindow().isEmpty());
    FClock.kill();
    FClock.waitForFinished();
    StartClock();
    EXPECT_FALSE(ClockWindow().isEmpty()) << "the new clock did not come up";
    EXPECT_FALSE(FClock.waitForFinished(1000)) << "the new clock ended: " << FClock.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Instance, InstanceProgramTest, testing::Values(Bus::Session, Bus::None), BusName);
