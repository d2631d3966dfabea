// The speech service through a real speech-dispatcher of the test's own,
// with its espeak-ng module speaking to a private sound server whose sink is
// recorded; spd-say at the priority Orca speaks with stands in for the
// screen reader.
#include "MonitorRecorder.h"
#include "PrivateSoundServer.h"
#include "PrivateSpeechDispatcher.h"
#include "SoundFixtures.h"
#include "SpeechDispatcherService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Outcome = SpeechService::Outcome;
using Urgency = SpeechService::Urgency;

namespace {

// Without commas, so that espeak-ng pauses within it no longer than between words.
const char* const ReaderText =
    "Это длинный текст который читает программа чтения с экрана пока часы ждут своей очереди";
const char* const ClockText = "сейчас четырнадцать часов пять минут";
// Longer than the pauses between words, shorter than between two messages.
constexpr double PartingMs = 250;

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

class SpeechDispatcherServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists("/usr/bin/speech-dispatcher"))
            GTEST_SKIP() << "speech-dispatcher is not installed (scripts/deps.sh test installs it)";
        // Where the dispatcher is gone, libspeechd would start the machine's own.
        ::setenv("SPEECHD_CMD", "/nonexistent/speech-dispatcher", 1);
        ASSERT_TRUE(FServer.start());
        FDispatcher = std::make_unique<PrivateSpeechDispatcher>(FServer.address());
        ASSERT_TRUE(FDispatcher->start());
    }

    std::unique_ptr<MonitorRecorder> Record()
    {
        auto recorder = std::make_unique<MonitorRecorder>(PrivateSoundServer::SinkName, FServer.address(), 10);
        EXPECT_TRUE(recorder->waitUntilRecording());
        return recorder;
    }

    // The reader's words, as Orca sends them.
    void ReaderSays(const char* text) { ASSERT_TRUE(FDispatcher->say({"-l", "ru", "-P", "message", text})); }

    std::unique_ptr<SpeechDispatcherService> Service()
    {
        return std::make_unique<SpeechDispatcherService>(QString::fromStdString(FDispatcher->socketPath()));
    }

    PrivateSoundServer FServer;
    std::unique_ptr<PrivateSpeechDispatcher> FDispatcher;
    std::atomic<bool> FNoStop{false};
};

// Would catch words that talk over the reader or cut it off, words that wait
// for far longer than the reader speaks, words said in pieces (a pause
// between them as long as between two messages), and a call that returns
// before its words have been said.
TEST_F(SpeechDispatcherServiceTest, WordsWaitForTheReaderAndFollowItAsOneSentence)
{
    auto service = Service();
    auto recorder = Record();
    const Clock::time_point start = Clock::now();
    ReaderSays(ReaderText);
    std::this_thread::sleep_for(1s);
    const Clock::time_point asked = Clock::now();
    EXPECT_EQ(service->speak(L(ClockText), Urgency::Announcement, FNoStop), Outcome::Done);
    const Clock::time_point done = Clock::now();
    const double origin = recorder->sampleAt(start) * 1000.0 / MonitorRecorder::RateHz;
    const auto sounds = SoundFixtures::Sounds(recorder->stop(), MonitorRecorder::RateHz, PartingMs);
    std::cout << "asked at " << Ms(asked - start) / 1000 << " s, done at " << Ms(done - start) / 1000
              << " s; heard: " << SoundFixtures::Describe(sounds, origin) << '\n';
    ASSERT_EQ(sounds.size(), 2u) << "the reader and the clock, each in one piece";
    const double askedMs = origin + Ms(asked - start);
    EXPECT_LT(sounds[0].startMs, askedMs) << "the reader spoke when the clock asked";
    EXPECT_GT(sounds[0].endMs, askedMs + 1000) << "and went on for a while";
    const double after = sounds[1].startMs - sounds[0].endMs;
    EXPECT_GT(after, 100) << "the clock followed the reader, not over it";
    EXPECT_LT(after, 1000) << "within a second of its end";
    EXPECT_GE(origin + Ms(done - start), sounds[1].endMs - 50) << "the call returned before its words ended";
}

// Would catch a turn given while the reader still speaks, one not given soon
// after it ends, and a turn that does not hold the reader's next words back
// until it ends (or holds them after it).
TEST_F(SpeechDispatcherServiceTest, TurnComesAfterTheReaderAndHoldsItsNextWordsBack)
{
    auto service = Service();
    auto recorder = Record();
    const Clock::time_point start = Clock::now();
    ReaderSays(ReaderText);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(service->takeTurn([] { return 4000ms; }, Urgency::Announcement, FNoStop), Outcome::Done);
    const Clock::time_point turn = Clock::now();
    ReaderSays("Второе сообщение");
    std::this_thread::sleep_for(1500ms);
    const Clock::time_point ended = Clock::now();
    service->endTurn();
    // The second message is short: heard within a second and a half.
    std::this_thread::sleep_for(2s);
    const double origin = recorder->sampleAt(start) * 1000.0 / MonitorRecorder::RateHz;
    const auto sounds = SoundFixtures::Sounds(recorder->stop(), MonitorRecorder::RateHz, PartingMs);
    const double turnMs = origin + Ms(turn - start);
    const double endedMs = origin + Ms(ended - start);
    std::cout << "turn at " << (turnMs - origin) / 1000 << " s, ended at " << (endedMs - origin) / 1000
              << " s; heard: " << SoundFixtures::Describe(sounds, origin) << '\n';
    ASSERT_EQ(sounds.size(), 2u) << "the reader's two messages";
    EXPECT_LE(sounds[0].endMs, turnMs + 50) << "the turn came while the reader spoke";
    EXPECT_LT(turnMs - sounds[0].endMs, 1000) << "the turn came long after the reader ended";
    EXPECT_GE(sounds[1].startMs, endedMs) << "the reader spoke during the turn";
    EXPECT_LT(sounds[1].startMs - endedMs, 500) << "the reader was held back after the turn";
}

// Would catch an alarm that waits as long as the reader goes on, and one
// that sounds over it instead of interrupting it.
TEST_F(SpeechDispatcherServiceTest, AnAlarmWaitsAFewSecondsThenInterruptsTheReader)
{
    auto service = Service();
    auto recorder = Record();
    const Clock::time_point start = Clock::now();
    ReaderSays((std::string(ReaderText) + " " + ReaderText + " " + ReaderText).c_str());
    std::this_thread::sleep_for(500ms);
    const Clock::time_point asked = Clock::now();
    EXPECT_EQ(service->speak(L(ClockText), Urgency::Alarm, FNoStop), Outcome::Done);
    const Clock::time_point done = Clock::now();
    std::this_thread::sleep_for(1s);
    const double origin = recorder->sampleAt(start) * 1000.0 / MonitorRecorder::RateHz;
    const auto sounds = SoundFixtures::Sounds(recorder->stop(), MonitorRecorder::RateHz, PartingMs);
    std::cout << "asked at " << Ms(asked - start) / 1000 << " s, done at " << Ms(done - start) / 1000
              << " s; heard: " << SoundFixtures::Describe(sounds, origin) << '\n';
    ASSERT_FALSE(sounds.empty());
    const double waited = Ms(done - asked);
    const double reader = Ms(SpeechDispatcherService::AlarmWait);
    EXPECT_GT(waited, reader) << "the alarm did not wait for the reader at all";
    EXPECT_LT(waited, reader + 4000) << "the alarm waited as long as the reader spoke";
    EXPECT_LT(sounds.back().endMs, origin + Ms(done - start) + 50) << "the reader went on after the alarm";
}

struct FaultCase {
    const char* what;
    std::function<void(PrivateSpeechDispatcher&)> fault;
};

// Would catch a caller held by a speech-dispatcher that is not there, has
// gone or does not answer (the announcement late by as long, or never), a
// second call that waits again, and a service that cannot be ended then.
TEST_F(SpeechDispatcherServiceTest, ADispatcherThatIsGoneOrStoppedLeavesTheCallerAtOnce)
{
    const FaultCase cases[] = {
        {"never there", [](PrivateSpeechDispatcher& dispatcher) { dispatcher.kill(); }},
        {"killed", [](PrivateSpeechDispatcher& dispatcher) { dispatcher.kill(); }},
        {"stopped (SIGSTOP)", [](PrivateSpeechDispatcher& dispatcher) { dispatcher.pause(); }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FDispatcher->start());
        auto service = Service();
        if (std::string(c.what) != "never there") {
            ASSERT_EQ(service->takeTurn([] { return 1ms; }, Urgency::Announcement, FNoStop), Outcome::Done);
            service->endTurn();
        }
        c.fault(*FDispatcher);
        for (const bool speaking : {true, false}) {
            for (int call = 0; call < 2; ++call) {
                const Clock::time_point start = Clock::now();
                const Outcome outcome = speaking ? service->speak(L(ClockText), Urgency::Announcement, FNoStop)
                                                 : service->takeTurn([] { return 1000ms; }, Urgency::Alarm, FNoStop);
                const double took = Ms(Clock::now() - start);
                std::cout << c.what << ": " << (speaking ? "speak" : "turn") << " " << call + 1 << " took " << took
                          << " ms\n";
                EXPECT_EQ(outcome, Outcome::Unavailable);
                // The first call may wait for an answer; none waits again.
                EXPECT_LT(took, call == 0 && speaking ? Ms(2 * SpeechDispatcherService::AnswerTimeout) + 300 : 50);
            }
        }
        const Clock::time_point start = Clock::now();
        service.reset();
        EXPECT_LT(Ms(Clock::now() - start), Ms(SpeechDispatcherService::AnswerTimeout) + 300);
        FDispatcher->resume();
    }
}

// Would catch words that wait for good on a speech-dispatcher stopped while
// it says them: the recordings would never take over.
TEST_F(SpeechDispatcherServiceTest, WordsStoppedMidwayByAStoppedDispatcherEndSoon)
{
    auto service = Service();
    auto spoken =
        std::async(std::launch::async, [&] { return service->speak(L(ReaderText), Urgency::Announcement, FNoStop); });
    std::this_thread::sleep_for(1s);
    const Clock::time_point paused = Clock::now();
    FDispatcher->pause();
    ASSERT_EQ(spoken.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(spoken.get(), Outcome::Unavailable);
    EXPECT_LT(Ms(Clock::now() - paused),
              Ms(SpeechDispatcherService::LivenessInterval + SpeechDispatcherService::AnswerTimeout) + 500);
    service.reset();
    FDispatcher->resume();
}

// Would catch a purge that leaves the words to be said to their end, and a
// connection that is not opened anew once speech-dispatcher has restarted.
TEST_F(SpeechDispatcherServiceTest, PurgeCutsTheWordsAndARestartedDispatcherIsReachedAgain)
{
    auto service = Service();
    std::atomic<bool> stop{false};
    auto spoken =
        std::async(std::launch::async, [&] { return service->speak(L(ReaderText), Urgency::Announcement, stop); });
    std::this_thread::sleep_for(1s);
    const Clock::time_point purged = Clock::now();
    stop = true;
    service->purge();
    EXPECT_EQ(spoken.get(), Outcome::Stopped);
    EXPECT_LT(Ms(Clock::now() - purged), 300);

    ASSERT_TRUE(FDispatcher->start());
    EXPECT_EQ(service->speak(L("сейчас"), Urgency::Announcement, FNoStop), Outcome::Done);
}

} // namespace
