// The real program ended every way a desktop ends it, while it speaks: the
// display going away under it (X11 and Wayland), the signals of a log-out, a command from a
// second start; and the commands that need no display at all.
#include "MemIniFile.h"
#include "PrivateDisplay.h"
#include "PrivateSessionBus.h"
#include "ProgramRun.h"
#include "TwoClockCopies.h"
#include "PrivateSoundServer.h"
#include "SoundFixtures.h"
#include "WaitUntil.h"

#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// A headless Wayland compositor of the test's own, in the given runtime folder.
class PrivateCompositor {
public:
    explicit PrivateCompositor(const QString& runtime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        FServer.setProcessEnvironment(environment);
        FServer.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--socket=" + Name, "--idle-time=0"});
        FUp = FServer.waitForStarted()
              && WaitUntil([&] { return QFile::exists(runtime + QLatin1Char('/') + Name); }, std::chrono::seconds(10));
    }
    ~PrivateCompositor() { kill(); }
    bool isUp() const { return FUp; }
    void kill()
    {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }
    inline static const QString Name = QStringLiteral("wayland-horalia-test");

private:
    QProcess FServer;
    bool FUp = false;
};

class WaysOutTest : public testing::Test, protected TwoClockCopies {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeCopies());
        ASSERT_FALSE(FDisplay.name().isEmpty()) << "Xvfb did not start";
        // Its own server: the sounds here must not reach another test's recording.
        ASSERT_TRUE(FSound.start()) << "the private sound server did not start";
        // A song long enough to be playing whenever the program is ended.
        ASSERT_TRUE(SoundFixtures::WriteTone(FFolder.filePath(QStringLiteral("clock/song.wav")),
                                             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 20000}));
        ASSERT_TRUE(WriteIni("[settings]\r\nwelcome=song.wav\r\nstate=0\r\n"));
    }

    void TearDown() override { StopClock(); }

    bool SettingsWritten() const
    {
        return TMemIniFile(IniPath()).ReadString("settings", "constant", "<missing>") == QStringLiteral("0");
    }

    QProcessEnvironment Environment(bool display = true) const
    {
        QProcessEnvironment environment = CopiesEnvironment(FBus ? FBus->Address() : QString());
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (display) {
            environment.insert(QStringLiteral("DISPLAY"), FDisplay.name());
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(FSound.address()));
        return environment;
    }

    // The clock, started with the extra environment, once its song plays.
    void StartSpeakingClock(const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment environment = Environment();
        environment.insert(extra);
        FClock.setProcessEnvironment(environment);
        FClock.start(Program("clock"), {});
        ASSERT_TRUE(FClock.waitForStarted());
        ASSERT_TRUE(WaitUntil([&] { return !SinkInputs().isEmpty(); }, std::chrono::seconds(10)))
            << "the song did not start";
    }

    // The streams that play on the private server, with their properties.
    QString SinkInputs() const
    {
        return ToolOutput(QStringLiteral("pactl"),
                          {"-s", QString::fromStdString(FSound.address()), "list", "sink-inputs"});
    }

    // A later start from the other copy, run to its end.
    SRun RunLater(const QStringList& arguments, bool display) const
    {
        return TwoClockCopies::RunLater(arguments, Environment(display));
    }

    PrivateDisplay FDisplay;
    PrivateSoundServer FSound;
    std::unique_ptr<PrivateSessionBus> FBus;
    QProcess FClock;
};

enum class Way { DisplayKilled, CompositorKilled, Term, HangUp, QuitCommand };

// libfaketime's clock for the program: none, a fast one, a frozen one.
enum class Clock { Real, Fast, Frozen };

struct SWayOut {
    Way way;
    Clock clock;
    int status;
};

class WayOutTest : public WaysOutTest, public testing::WithParamInterface<SWayOut> {};

std::string WayOutName(const testing::TestParamInfo<SWayOut>& info)
{
    const char* ways[] = {"DisplayKilled", "CompositorKilled", "Term", "HangUp", "QuitCommand"};
    const char* clocks[] = {"", "OnAFastClock", "OnAFrozenClock"};
    return std::string(ways[int(info.param.way)]) + clocks[int(info.param.clock)];
}

class CommandsWithoutDisplayTest : public WaysOutTest, public testing::WithParamInterface<bool> {};

} // namespace

// Whatever ends it, the clock stops its sound, writes its settings (without
// a dialog when the display has gone), and ends by itself at once with its
// status: 1 for the lost display, 0 for the others. Before, a lost display
// aborted it in the sound service's destructor with nothing saved, and on
// a faked clock an exit could wait for the song to end.
TEST_P(WayOutTest, WhileSpeakingSavesAndEndsAtOnce)
{
    const SWayOut c = GetParam();
    QProcessEnvironment clock;
    if (c.clock != Clock::Real) {
        const QString fakeTime = qEnvironmentVariable("HORALIA_FAKETIME_LIBRARY");
        if (fakeTime.isEmpty())
            GTEST_SKIP() << "needs libfaketime";
        clock.insert(QStringLiteral("LD_PRELOAD"), fakeTime);
        clock.insert(QStringLiteral("FAKETIME"), c.clock == Clock::Fast ? QStringLiteral("@2026-12-19 10:00:00 x100")
                                                                        : QStringLiteral("2026-12-19 10:00:00"));
        clock.insert(QStringLiteral("ASAN_OPTIONS"),
                     qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    }
    std::unique_ptr<PrivateCompositor> compositor;
    if (c.way == Way::CompositorKilled) {
        compositor = std::make_unique<PrivateCompositor>(FFolder.filePath(QStringLiteral("runtime")));
        ASSERT_TRUE(compositor->isUp()) << "weston did not start";
        clock.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        clock.insert(QStringLiteral("WAYLAND_DISPLAY"), PrivateCompositor::Name);
    }
    StartSpeakingClock(clock);
    QElapsedTimer elapsed;
    elapsed.start();
    switch (c.way) {
    case Way::DisplayKilled: FDisplay.kill(); break;
    case Way::CompositorKilled: compositor->kill(); break;
    case Way::Term: ::kill(FClock.processId(), SIGTERM); break;
    case Way::HangUp: ::kill(FClock.processId(), SIGHUP); break;
    case Way::QuitCommand: EXPECT_EQ(RunLater({"--quit"}, true).exitCode, 0); break;
    }
    ASSERT_TRUE(FClock.waitForFinished(10000)) << "the clock did not end";
    EXPECT_LT(elapsed.elapsed(), 2000);
    const std::string errors = FClock.readAllStandardError().toStdString();
    EXPECT_EQ(FClock.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(FClock.exitCode(), c.status) << errors;
    EXPECT_TRUE(SettingsWritten()) << errors;
    EXPECT_TRUE(SinkInputs().trimmed().isEmpty()) << "the sound plays on";
}

INSTANTIATE_TEST_SUITE_P(Ways, WayOutTest,
                         testing::Values(SWayOut{Way::DisplayKilled, Clock::Real, 1},
                                         SWayOut{Way::DisplayKilled, Clock::Frozen, 1},
                                         SWayOut{Way::CompositorKilled, Clock::Real, 1},
                                         SWayOut{Way::Term, Clock::Real, 0}, SWayOut{Way::Term, Clock::Fast, 0},
                                         SWayOut{Way::Term, Clock::Frozen, 0}, SWayOut{Way::HangUp, Clock::Real, 0},
                                         SWayOut{Way::QuitCommand, Clock::Real, 0}),
                         WayOutName);

// The desktop's sound settings list the clock's stream under its id and
// icon, and by the program's file, so that they remember its volume.
TEST_F(WaysOutTest, TheStreamAndItsConnectionNameTheProgram)
{
    StartSpeakingClock();
    const QString server = QString::fromStdString(FSound.address());
    for (const char* list : {"sink-inputs", "clients"}) {
        const QString listed = ToolOutput(QStringLiteral("pactl"), {"-s", server, "list", list});
        for (const QString& property : {QStringLiteral("application.name = \"Horalia\""),
                                        QStringLiteral("application.id = \"" HORALIA_APPSTREAM_ID "\""),
                                        QStringLiteral("application.icon_name = \"" HORALIA_APPSTREAM_ID "\""),
                                        QStringLiteral("application.process.binary = \"horalia\"")})
            EXPECT_TRUE(listed.contains(property))
                << list << ": " << property.toStdString() << " in " << listed.toStdString();
    }
}

// A command for a running clock needs no display, on the bus or the local
// socket; with no clock and no display a start says why it cannot run.
TEST_P(CommandsWithoutDisplayTest, NeedNoDisplayWhenAClockAnswers)
{
    if (GetParam()) {
        FBus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(FBus->Address().isEmpty()) << "dbus-daemon did not start";
    }
    StartSpeakingClock();
    for (const char* command : {"--say", "--show"}) {
        const SRun run = RunLater({command}, false);
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err.toStdString();
    }
    const SRun quit = RunLater({"--quit"}, false);
    EXPECT_EQ(quit.exitCode, 0) << quit.err.toStdString();
    ASSERT_TRUE(FClock.waitForFinished(5000));
    EXPECT_EQ(FClock.exitCode(), 0);

    const SRun alone = RunLater({"--say"}, false);
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(alone.err.contains("no display")) << alone.err.toStdString();
    EXPECT_EQ(RunLater({"--quit"}, false).exitCode, 0) << "nothing to end";
    EXPECT_EQ(RunLater({"--version"}, false).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandsWithoutDisplayTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithSessionBus" : "WithoutSessionBus";
                         });
