// The real main window speaking through the real sound service to a private
// PulseAudio server that the test kills, stops and starts late. A probe on
// the window's thread measures the longest time the thread was held.
#include "MainWindowFixture.h"

#include "MonitorRecorder.h"
#include "PrivatePulseServer.h"
#include "SoundFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double VoiceHz = 440;
constexpr int VoiceMs = 1500;

// The longest gap between the shots of a 5 ms timer on the window's thread.
// The test's own waits on that thread (starting the server, the recorder)
// are left out: Restart() begins a new measurement after them.
class UiThreadProbe : public QObject {
public:
    UiThreadProbe()
    {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            if (FSince.isValid())
                FLongest = std::max(FLongest, FSince.elapsed());
            FSince.start();
        });
        FTimer.start(5);
    }
    void Restart() { FSince.start(); }
    qint64 LongestMs() const { return FLongest; }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

class SoundServerFaultTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { Server = new PrivatePulseServer; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override
    {
        if (!std::getenv("HORALIA_TEST_SINK"))
            GTEST_SKIP() << "HORALIA_TEST_SINK is not set (run under scripts/with-services.sh)";
        MainWindowTest::SetUp();
        // The program's own service, which finds the server through the environment.
        qputenv("PULSE_SERVER", QByteArray::fromStdString(Server->address()));
        SetSoundService(nullptr);
        WriteIni({"[settings]", "ph0=2", "state=1"});
        ASSERT_TRUE(QDir(ProgramFolder()).mkdir("voicelib"));
        ASSERT_TRUE(SoundFixtures::WriteTone(ProgramFolder() + "/voicelib/now.wav",
                                             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, VoiceHz, VoiceMs}));
    }

    // Runs the event loop, as the program does between ticks, under the probe.
    void Pump(int ms)
    {
        Probe->Restart();
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Runs action with the sink recorded, lets the voice play out, and
    // returns how long the voice was heard in one piece (0 when it was not).
    double HeardMs(const std::function<void()>& action)
    {
        MonitorRecorder recorder(PrivatePulseServer::kSink, Server->address());
        EXPECT_TRUE(recorder.waitUntilRecording());
        action();
        Pump(VoiceMs + 600);
        double longest = 0;
        for (const auto& segment : SoundFixtures::ToneSegments(recorder.stop(), MonitorRecorder::kRate, {VoiceHz}))
            longest = std::max(longest, segment.lengthMs());
        return longest;
    }

    // The "Сказать" button, timed on the window's thread.
    void ClickSay()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        btnSay()->click();
        LongestClickMs = std::max(LongestClickMs, elapsed.elapsed());
    }

    // The probe starts once the window has painted for the first time.
    void StartWindow()
    {
        Start();
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Probe = std::make_unique<UiThreadProbe>();
    }

    void ExpectTheWindowWasNeverHeld() const
    {
        EXPECT_LE(LongestClickMs, 50);
        EXPECT_LE(Probe->LongestMs(), 50);
        std::printf("window's thread held at most %lld ms by a click, %lld ms between events\n",
                    static_cast<long long>(LongestClickMs), static_cast<long long>(Probe->LongestMs()));
    }

    std::unique_ptr<UiThreadProbe> Probe;
    qint64 LongestClickMs = 0;

    static PrivatePulseServer* Server;
};

PrivatePulseServer* SoundServerFaultTest::Server = nullptr;

} // namespace

// Would catch an announcement that hangs (or hangs the window) when the
// server dies under it, and a sound layer that stays dead until the program
// is restarted.
TEST_F(SoundServerFaultTest, KilledInTheMiddleOfAWordThenBackWithoutARestart)
{
    ASSERT_TRUE(Server->start());
    StartWindow();
    EXPECT_GT(HeardMs([&] { ClickSay(); }), VoiceMs - 100);

    ClickSay();
    Pump(400);
    Server->kill();
    Pump(VoiceMs);
    ASSERT_TRUE(Server->start());
    EXPECT_GT(HeardMs([&] { ClickSay(); }), VoiceMs - 100);
    ExpectTheWindowWasNeverHeld();
}

// Would catch a call into the player or the sound service that waits for a
// server that answers nothing, and one that gives up on it for good.
TEST_F(SoundServerFaultTest, StoppedServerHoldsNothingAndSpeaksOnceItContinues)
{
    ASSERT_TRUE(Server->start());
    StartWindow();
    EXPECT_GT(HeardMs([&] { ClickSay(); }), VoiceMs - 100);

    Server->pause();
    for (int i = 0; i < 4; ++i) {
        ClickSay();
        Pump(300);
    }
    Server->resume();
    Pump(1200);
    EXPECT_GT(HeardMs([&] { ClickSay(); }), VoiceMs - 100);
    ExpectTheWindowWasNeverHeld();
    Server->kill();
}

// Would catch a sound layer that decides at start-up that there is no sound
// and never looks again.
TEST_F(SoundServerFaultTest, ServerAbsentAtStartUpIsHeardOnceItAppears)
{
    Server->kill();
    StartWindow();
    ClickSay();
    Pump(300);
    ASSERT_TRUE(Server->start());
    EXPECT_GT(HeardMs([&] { ClickSay(); }), VoiceMs - 100);
    ExpectTheWindowWasNeverHeld();
}
