// A speech-dispatcher that is not there, has gone, or is stopped (SIGSTOP)
// while the window is used: the real speech service beside the recording
// sound, a dispatcher of the test's own. The window's thread is watched by a
// timer that ticks every few milliseconds; the longest pause between two of
// its ticks is how long the thread was held.
#include "MainWindowFixture.h"
#include "PrivateSpeechDispatcher.h"
#include "SpeechDispatcherService.h"
#include "WaitUntil.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Fault = PrivateSpeechDispatcher::Fault;

struct FaultCase {
    const char* what;
    Fault fault;
    int voice;
};

// The longest pause of the window's event loop while it runs.
class LoopWatch {
public:
    LoopWatch()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { FLongest = std::max(FLongest, FSince.restart()); });
        FSince.start();
        FTimer.start(2);
    }
    qint64 LongestMs() const { return FLongest; }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

class SpeechDispatcherFaultTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists("/usr/bin/speech-dispatcher"))
            GTEST_SKIP() << "speech-dispatcher is not installed (scripts/deps.sh test installs it)";
        // A dispatcher that is gone stays gone: libspeechd would start the machine's own.
        ::setenv("SPEECHD_CMD", "/nonexistent/speech-dispatcher", 1);
        MainWindowTest::SetUp();
        // No sound server: the dispatcher only has to take connections.
        FDispatcher = std::make_unique<PrivateSpeechDispatcher>("unix:/nonexistent");
        for (const char* file : {"voicelib/now.wav", "voicelib/c14.wav", "voicelib/chasov.wav"})
            Touch(QString::fromLatin1(file));
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        SetSpeechService(&Speech);
        FService.reset();
        if (FDispatcher)
            FDispatcher->resume();
    }

    std::unique_ptr<PrivateSpeechDispatcher> FDispatcher;
    std::unique_ptr<SpeechDispatcherService> FService;
};

} // namespace

// Would catch the window frozen by a dispatcher that does not answer (while
// it connects, is asked whether it answers, is told to speak or to stop), and
// announcements that are never heard: each «Сказать» plays the recordings.
TEST_F(SpeechDispatcherFaultTest, TheWindowIsNeverHeldAndTheRecordingsSpeak)
{
    const FaultCase cases[] = {
        {"absent, the system's voice", Fault::Absent, 1},
        {"killed, the system's voice", Fault::Killed, 1},
        {"stopped, the system's voice", Fault::Stopped, 1},
        {"stopped, the recordings", Fault::Stopped, 0},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FDispatcher->start());
        FService = std::make_unique<SpeechDispatcherService>(QString::fromStdString(FDispatcher->socketPath()));
        SetSpeechService(FService.get());
        // A connection made while it answered, as a clock running for a while has.
        std::atomic<bool> noStop{false};
        ASSERT_EQ(FService->takeTurn([] { return 1ms; }, SpeechService::Urgency::Announcement, noStop),
                  SpeechService::Outcome::Done);
        FService->endTurn();
        FDispatcher->fail(c.fault);

        WriteIni({"[settings]", "ph0=2", "ph1=7", "state=1"});
        Start();
        const qsizetype before = Sound.Paths().size();
        LoopWatch watch;
        Control<QComboBox>("cboVoice")->setCurrentIndex(c.voice);
        QElapsedTimer clicks;
        clicks.start();
        for (int click = 0; click < 5; ++click) {
            Control<QPushButton>("btnSay3")->click();
            const qsizetype heard = before + 3 * (click + 1);
            EXPECT_TRUE(WaitUntil([&] { return Sound.Paths().size() >= heard; }, 3s)) << "click " << click + 1;
        }
        std::cout << c.what << ": five «Сказать» heard in " << clicks.elapsed() << " ms; the window's thread held "
                  << watch.LongestMs() << " ms at most\n";
        EXPECT_LT(watch.LongestMs(), 100) << "the window waited for the dispatcher";
        QStringList names;
        for (const QString& path : Sound.Paths().mid(before, 3))
            names << path.section(QLatin1Char('/'), -1);
        EXPECT_EQ(names, QStringList({"now.wav", "c14.wav", "chasov.wav"}));
        Stop();
        SetSpeechService(&Speech);
        FService.reset();
        FDispatcher->resume();
    }
}
