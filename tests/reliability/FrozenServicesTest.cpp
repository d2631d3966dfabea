// The real program when what it talks to stops answering: a display or a
// session bus that is stopped (as a session that ends may leave them), a
// settings file that cannot be written at the end of a session, a clock that
// does not answer a command. Every end is bounded, and asks nobody anything.
#include "MemIniFile.h"
#include "PrivateDisplay.h"
#include "PrivateSessionBus.h"
#include "ProgramRun.h"
#include "WaitUntil.h"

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
#include <string>

#include <sys/stat.h>

namespace {

enum class Frozen { Nothing, Display, BusWhileRunning, BusBeforeStart };
enum class End { Term, HangUp, Quit };

struct SCase {
    const char* what;
    Frozen frozen;
    End end;
    bool readOnlySettings;
    const char* said; // on the standard error, if anything
};

class FrozenServicesTest : public testing::TestWithParam<SCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        ASSERT_TRUE(QDir().mkpath(FFolder.filePath(QStringLiteral("clock"))));
        const QString built = qEnvironmentVariable("HORALIA_RUNTIME_DIR") + QStringLiteral("/horalia");
        ASSERT_TRUE(QFile::copy(built, Program()));
        QFile::setPermissions(Program(), QFile::permissions(built));
        ASSERT_FALSE(FDisplay.name().isEmpty()) << "Xvfb did not start";
        QFile ini(IniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[settings]\r\nstate=1\r\n");
        ini.close();
        const QString runtime = FFolder.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkdir(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        if (FClock.state() != QProcess::NotRunning) {
            ::kill(pid_t(FClock.processId()), SIGCONT);
            FClock.kill();
            FClock.waitForFinished();
        }
    }

    QString Program() const { return FFolder.filePath(QStringLiteral("clock/horalia")); }
    QString IniPath() const { return FFolder.filePath(QStringLiteral("clock/horalia.ini")); }
    // A save writes every key; the file above has two.
    bool Saved() const { return TMemIniFile(IniPath()).ValueExists("settings", "constant"); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = ClockEnvironment(FFolder.path(), FBus ? FBus->Address() : QString());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), FDisplay.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No sound: nothing here is about it.
        environment.insert(QStringLiteral("PULSE_SERVER"), FFolder.filePath(QStringLiteral("no-sound-server")));
        return environment;
    }

    // The clock, once its window is there and it is past its start-up:
    // a display that stops in the middle of it holds the window's thread,
    // which then takes no command at all (only a signal ends the clock).
    void StartClock()
    {
        FClock.setProcessEnvironment(Environment());
        FClock.start(Program(), {});
        ASSERT_TRUE(FClock.waitForStarted());
        QProcessEnvironment tool = Environment();
        ASSERT_TRUE(WaitUntil([&] {
            QProcess search;
            search.setProcessEnvironment(tool);
            search.start(QStringLiteral("xdotool"), {"search", "--pid", QString::number(FClock.processId())});
            search.waitForFinished();
            return !search.readAllStandardOutput().trimmed().isEmpty();
        }, std::chrono::seconds(10))) << "no window";
        const SRun say = RunToEnd(Program(), {"--say"}, Environment());
        ASSERT_EQ(say.exitCode, 0) << say.err.toStdString();
    }

    QTemporaryDir FFolder;
    PrivateDisplay FDisplay;
    std::unique_ptr<PrivateSessionBus> FBus;
    QProcess FClock;
};

std::string CaseName(const testing::TestParamInfo<SCase>& info)
{
    return info.param.what;
}

} // namespace

// Catches an end held for ever by a stopped display (it ended only when the
// server ran again), for 25 s by a stopped bus (a start never showed its
// window), or by a dialog that nobody answers at log-out (a save that fails
// asked «Выйти без сохранения?»): each ends within two seconds, the settings
// saved where the disk allows, a failed save told on the standard error.
TEST_P(FrozenServicesTest, EndsWithinTwoSeconds)
{
    const SCase c = GetParam();
    if (c.frozen == Frozen::BusWhileRunning || c.frozen == Frozen::BusBeforeStart) {
        FBus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(FBus->Address().isEmpty()) << "dbus-daemon did not start";
    }
    if (c.readOnlySettings) {
        ASSERT_EQ(::chmod(QFile::encodeName(IniPath()).constData(), 0444), 0);
    }
    if (c.frozen == Frozen::BusBeforeStart)
        ::kill(pid_t(FBus->ProcessId()), SIGSTOP);
    StartClock();
    if (c.frozen == Frozen::Display)
        ::kill(pid_t(FDisplay.processId()), SIGSTOP);
    if (c.frozen == Frozen::BusWhileRunning)
        ::kill(pid_t(FBus->ProcessId()), SIGSTOP);

    QElapsedTimer elapsed;
    elapsed.start();
    switch (c.end) {
    case End::Term: ::kill(pid_t(FClock.processId()), SIGTERM); break;
    case End::HangUp: ::kill(pid_t(FClock.processId()), SIGHUP); break;
    case End::Quit: {
        const SRun quit = RunToEnd(Program(), {"--quit"}, Environment());
        EXPECT_EQ(quit.exitCode, 0) << quit.err.toStdString();
        break;
    }
    }
    const bool ended = FClock.waitForFinished(10000);
    const std::string errors = FClock.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "the clock did not end: " << errors;
    EXPECT_LT(elapsed.elapsed(), 2000) << errors;
    EXPECT_EQ(FClock.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(FClock.exitCode(), 0) << errors;
    EXPECT_EQ(Saved(), !c.readOnlySettings) << errors;
    if (*c.said) {
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frozen, FrozenServicesTest,
    testing::Values(SCase{"TermWhileTheDisplayIsStopped", Frozen::Display, End::Term, false, ""},
                    SCase{"QuitWhileTheDisplayIsStopped", Frozen::Display, End::Quit, false, ""},
                    SCase{"TermWhileTheBusIsStopped", Frozen::BusWhileRunning, End::Term, false, ""},
                    SCase{"StartAndTermWhileTheBusIsStopped", Frozen::BusBeforeStart, End::Term, false,
                          "session bus does not answer"},
                    SCase{"TermWithAReadOnlySettingsFile", Frozen::Nothing, End::Term, true, "Не удаётся создать файл"},
                    SCase{"HangUpWithAReadOnlySettingsFile", Frozen::Nothing, End::HangUp, true,
                          "Не удаётся создать файл"}),
    CaseName);

class UnansweringClockTest : public FrozenServicesTest {};

// Catches a command that waits on a clock that does not answer (a stopped
// one) for 25 s or for ever: it gives up within five seconds and says why.
TEST_P(UnansweringClockTest, ACommandGivesUpWithinFiveSeconds)
{
    if (GetParam().frozen == Frozen::BusWhileRunning) {
        FBus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(FBus->Address().isEmpty()) << "dbus-daemon did not start";
    }
    StartClock();
    ::kill(pid_t(FClock.processId()), SIGSTOP);
    for (const char* command : {"--say", "--quit"}) {
        const SRun run = RunToEnd(Program(), {command}, Environment());
        EXPECT_EQ(run.exitCode, 1) << command << ": " << run.err.toStdString();
        EXPECT_LT(run.ms, 6000) << command;
        EXPECT_TRUE(run.err.contains("has not answered")) << command << ": " << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, UnansweringClockTest,
                         testing::Values(SCase{"OnTheBus", Frozen::BusWhileRunning, End::Term, false, ""},
                                         SCase{"OnTheSocket", Frozen::Nothing, End::Term, false, ""}),
                         CaseName);
