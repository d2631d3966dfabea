// The real main window speaking through the real sound service to a private
// server of either kind, which the test lets sleep, stops, kills, restarts
// and takes the sink from. A probe on the window's thread measures the
// longest time the thread was held.
#include "MainWindowFixture.h"

#include "MonitorRecorder.h"
#include "PrivateSoundServer.h"
#include "PulseSoundService.h"
#include "PulseTestSupport.h"
#include "SoundFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include <sndfile.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// At 14:05:30 with the slots now, hours, minutes: "сейчас четырнадцать часов пять минут".
struct Word {
    const char* file;
    double hz;
};
const std::vector<Word> AnnouncementWords { { "now.wav", 400 }, { "c14.wav", 550 }, { "chasov.wav", 700 },
                                 { "c5.wav", 850 }, { "minut.wav", 1000 } };
constexpr int WordMs = 250;
constexpr double AnnouncementMs = 5 * WordMs;

// The longest gap between the shots of a 5 ms timer on the window's thread.
// The test's own waits on that thread (starting the server, the recorder)
// are left out: Restart() begins a new measurement after them. So is the
// time the thread stood ready but waited for a processor (a busy machine,
// not the program, held it), as the kernel counts it for the thread.
class UiThreadProbe : public QObject {
public:
    UiThreadProbe()
    {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const qint64 waitedNs = RunQueueWaitNs();
            if (FSince.isValid())
                FLongest = std::max(FLongest, FSince.elapsed() - (waitedNs - FWaitedNs) / 1000000);
            FSince.start();
            FWaitedNs = waitedNs;
        });
        FTimer.start(5);
    }
    void Restart()
    {
        FSince.start();
        FWaitedNs = RunQueueWaitNs();
    }
    qint64 LongestMs() const { return FLongest; }

private:
    // The second field of schedstat: nanoseconds spent runnable on a run queue.
    static qint64 RunQueueWaitNs()
    {
        unsigned long long running = 0, waiting = 0;
        if (FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(stat, "%llu %llu", &running, &waiting) != 2)
                waiting = 0;
            std::fclose(stat);
        }
        return qint64(waiting);
    }

    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FWaitedNs = 0;
    qint64 FLongest = 0;
};

// What a recording says of one announcement.
struct Heard {
    std::vector<std::pair<double, double>> words;   // tone, milliseconds; the pieces of one word added up
    double spanMs = 0;                              // first to last audible sample
    double longestGapMs = 0;                        // of silence inside that span
    std::string description;

    explicit Heard(const std::vector<float>& samples)
    {
        std::vector<double> tones;
        for (const Word& word : AnnouncementWords)
            tones.push_back(word.hz);
        const auto segments = SoundFixtures::ToneSegments(samples, MonitorRecorder::RateHz, tones);
        for (const auto& segment : segments) {
            if (words.empty() || words.back().first != segment.hz)
                words.emplace_back(segment.hz, 0.0);
            words.back().second += segment.lengthMs();
        }
        const auto [first, last] = SoundFixtures::LoudSpan(samples);
        spanMs = 1000.0 * double(last - first) / MonitorRecorder::RateHz;
        longestGapMs = 1000.0 * double(SoundFixtures::LongestQuietRun(samples, first, last)) / MonitorRecorder::RateHz;
        description = SoundFixtures::Describe(segments);
    }
};

class SoundServerFaultTest : public MainWindowTest, public ::testing::WithParamInterface<SoundStack> {
protected:
    void SetUp() override
    {
        if (!SharedTestServer(GetParam()).available())
            GTEST_SKIP() << "no " << StackName(GetParam()) << " test services (run under scripts/with-services.sh)";
        MainWindowTest::SetUp();
        // A service of the program's own kind, which finds the server through the environment.
        qputenv("PULSE_SERVER", QByteArray::fromStdString(Server.address()));
        FService = std::make_unique<PulseSoundService>();
        SetSoundService(FService.get());
        WriteIni({"[settings]", "ph0=2", "ph1=7", "ph2=8", "state=1"});
        ASSERT_TRUE(QDir(ProgramFolder()).mkdir("voicelib"));
        for (const Word& word : AnnouncementWords)
            ASSERT_TRUE(SoundFixtures::WriteTone(ProgramFolder() + "/voicelib/" + word.file,
                                                 {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, word.hz, WordMs}));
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

    // Runs action with the sink recorded and lets an announcement play out,
    // with afterMs more of the recording to hear that nothing follows it.
    Heard Recorded(const std::function<void()>& action, int afterMs = 600,
                   MonitorRecorder::Sink sink = MonitorRecorder::Sink::KeptAwake)
    {
        MonitorRecorder recorder(PrivateSoundServer::SinkName, Server.address(), RecorderLatencyMs(GetParam()), sink);
        EXPECT_TRUE(recorder.waitUntilRecording());
        action();
        Pump(int(AnnouncementMs) + afterMs);
        return Heard(recorder.stop());
    }

    // Each word heard once, for between shortestMs (the first word, at
    // least firstShortestMs) and longestMs.
    static void ExpectEveryWordInOrder(const Heard& heard, double shortestMs = WordMs - 25,
                                       double longestMs = WordMs + 25, double firstShortestMs = WordMs - 25)
    {
        ASSERT_EQ(heard.words.size(), AnnouncementWords.size()) << heard.description;
        for (size_t i = 0; i < AnnouncementWords.size(); ++i) {
            EXPECT_EQ(heard.words[i].first, AnnouncementWords[i].hz) << heard.description;
            EXPECT_GE(heard.words[i].second, i == 0 ? firstShortestMs : shortestMs) << heard.description;
            EXPECT_LE(heard.words[i].second, longestMs) << heard.description;
        }
    }

    // Every word, in one piece of sound from the first to the end of the
    // last: nothing lost, no gap between words, nothing after.
    static void ExpectWhole(const Heard& heard)
    {
        ExpectEveryWordInOrder(heard);
        EXPECT_LE(heard.longestGapMs, 1.0) << heard.description;
        EXPECT_NEAR(heard.spanMs, AnnouncementMs, 15) << heard.description;
    }

    // "Сказать" and the tray icon's left click, timed on the window's thread.
    void ClickSay() { Timed([this] { btnSay()->click(); }); }
    void ClickTray() { Timed([this] { Shell().TrayClick(Qt::LeftButton); }); }

    void Timed(const std::function<void()>& click)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        click();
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

    // A thread that waited on the server here would be held for a word
    // (250 ms) or a stop of the server (400 ms and more): a stop that waited
    // for the play thread held the click 2009 ms. A busy machine alone has
    // held it up to 95 ms between events.
    void ExpectTheWindowWasNeverHeld() const
    {
        constexpr qint64 heldAtMostMs = 150;
        EXPECT_LE(LongestClickMs, heldAtMostMs);
        EXPECT_LE(Probe->LongestMs(), heldAtMostMs);
        std::printf("window's thread held at most %lld ms by a click, %lld ms between events (waits for a processor left out)\n",
                    static_cast<long long>(LongestClickMs), static_cast<long long>(Probe->LongestMs()));
    }

    PrivateSoundServer Server { GetParam() };
    std::unique_ptr<PulseSoundService> FService;
    std::unique_ptr<UiThreadProbe> Probe;
    qint64 LongestClickMs = 0;
};
HORALIA_ON_BOTH_STACKS(SoundServerFaultTest);

} // namespace

// Would catch words lost, a gap between them, a stray sound after the end
// (PipeWire played the last word's end again half a second later), and the
// first word swallowed by a sink that wakes from suspend as an announcement
// starts, as idle sinks do after 5 s.
TEST_P(SoundServerFaultTest, AnnouncementsAreHeardWholeAlsoOnASleepingSink)
{
    ASSERT_TRUE(Server.start());
    StartWindow();
    ExpectWhole(Recorded([&] { ClickSay(); }, 1600));

    // Both servers wake a sleeping sink for a recorder that connects to it,
    // so this one is there before the sink falls asleep.
    ExpectWhole(Recorded(
        [&] {
            Pump(8000);
            EXPECT_EQ(Server.sinkState(), "SUSPENDED");
            ClickTray();
        },
        600, MonitorRecorder::Sink::FreeToSuspend));
    ExpectTheWindowWasNeverHeld();
}

// Would catch a server that is only slow to answer as an announcement starts
// (a sink waking from suspend, a loaded machine; here it is stopped) taken
// for a hung one: every word must still be heard, late, in order.
TEST_P(SoundServerFaultTest, ServerStoppedAsAnAnnouncementStartsIsWaitedFor)
{
    ASSERT_TRUE(Server.start());
    StartWindow();
    for (const int stoppedMs : { 400, 1500 }) {
        SCOPED_TRACE("stopped for " + std::to_string(stoppedMs) + " ms");
        // PulseAudio's null sink makes up for the time it was stopped in one
        // burst, which can break the first word into pieces, some too short
        // for the analysis to name, with gaps too short for it to see, and
        // drop what the stream held then (up to its 150 ms of latency: 137 of
        // 250 ms was heard on a busy machine); a sink that wakes does not. So
        // the words and their order are what counts here: each heard once,
        // for most of its length, the first for a good part of it. A server
        // taken for a hung one loses words (all of them with a give-up after
        // 250 ms).
        const Heard heard = Recorded([&] {
            Server.pause();
            ClickSay();
            Pump(stoppedMs);
            Server.resume();
        });
        ExpectEveryWordInOrder(heard, WordMs * 0.6, WordMs * 1.5, WordMs * 0.3);
        Pump(600);
    }
    ExpectTheWindowWasNeverHeld();
}

// Would catch a call that waits for a server that answers nothing for
// seconds, one that holds the window meanwhile, a late announcement played
// once the server is back, and a sound layer that gives up on it for good.
TEST_P(SoundServerFaultTest, ServerSilentForFiveSecondsIsGivenUpOnUntilTheNextAnnouncement)
{
    ASSERT_TRUE(Server.start());
    StartWindow();
    const Heard stale = Recorded(
        [&] {
            Server.pause();
            ClickSay();
            Pump(1000);
            ClickSay();
            Pump(4000);
            Server.resume();
        },
        0);
    EXPECT_TRUE(stale.words.empty()) << "given up on, nothing should play late: " << stale.description;
    Pump(1000);
    ExpectWhole(Recorded([&] { ClickSay(); }));
    ExpectTheWindowWasNeverHeld();
}

// Would catch an announcement that hangs (or hangs the window) when the
// server or its sink goes under it, and a sound layer that stays silent
// until the program is restarted.
TEST_P(SoundServerFaultTest, AfterAFaultTheNextAnnouncementIsHeardWhole)
{
    struct Fault {
        const char* name;
        std::function<void()> strike;
    };
    const std::vector<Fault> faults {
        { "killed in the middle of a word",
          [&] {
              ClickSay();
              Pump(400);
              Server.kill();
              Pump(600);
              ASSERT_TRUE(Server.start());
          } },
        { "killed while it is slow",
          [&] {
              Server.pause();
              ClickSay();
              Pump(400);
              Server.kill();
              Pump(600);
              ASSERT_TRUE(Server.start());
          } },
        { "sink removed in the middle of an announcement",
          [&] {
              ClickSay();
              Pump(400);
              ASSERT_TRUE(Server.removeSink());
              Pump(600);
              ASSERT_TRUE(Server.addSink());
          } },
        { "restarted between two announcements",
          [&] {
              ExpectWhole(Recorded([&] { ClickSay(); }));
              Server.kill();
              ASSERT_TRUE(Server.start());
          } },
    };
    ASSERT_TRUE(Server.start());
    StartWindow();
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        fault.strike();
        Pump(1200);
        ExpectWhole(Recorded([&] { ClickSay(); }));
    }
    ExpectTheWindowWasNeverHeld();
}

// Would catch a sound layer that decides at start-up that there is no sound
// and never looks again.
TEST_P(SoundServerFaultTest, ServerAbsentAtStartUpIsHeardOnceItAppears)
{
    StartWindow();
    ClickSay();
    Pump(300);
    ASSERT_TRUE(Server.start());
    ExpectWhole(Recorded([&] { ClickSay(); }));
    ExpectTheWindowWasNeverHeld();
}
