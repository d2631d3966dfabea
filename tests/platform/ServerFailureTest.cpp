#include "PrivateSoundServer.h"
#include "PulseSoundService.h"
#include "PulseTestSupport.h"
#include "WaitUntil.h"

#include <functional>
#include <thread>

using namespace std::chrono_literals;
using SoundFixtures::ToneSegments;

class ServerFailureTest : public PulseTest {
protected:
    // Records the private server's sink while action runs; returns what was heard.
    std::vector<float> recorded(const std::function<void()>& action)
    {
        MonitorRecorder recorder(PrivateSoundServer::SinkName, FServer.address(), RecorderLatencyMs(GetParam()));
        EXPECT_TRUE(recorder.waitUntilRecording());
        action();
        EXPECT_TRUE(recorder.waitUntilHeard(1, 200ms));
        return recorder.stop();
    }

    std::vector<SoundFixtures::Segment> heard(const std::function<void()>& action, const std::vector<double>& candidates)
    {
        return ToneSegments(recorded(action), MonitorRecorder::RateHz, candidates);
    }

    PrivateSoundServer FServer { GetParam() };
};
HORALIA_ON_BOTH_STACKS(ServerFailureTest);

// A server that is only slow as an announcement starts (a sink waking from
// suspend; here the server is stopped for a while) must not be taken for a
// hung one: every file is heard, late, in order, from the first one. A give-up after a quarter of a second left the user
// with nothing, or with a first word and silence.
TEST_P(ServerFailureTest, SlowServerPlaysTheWholeAnnouncementLate)
{
    ASSERT_TRUE(FServer.start());
    const std::vector<double> hz { 440, 550, 660 };
    const std::vector<QString> files { tone("a.wav", hz[0], 250), tone("b.wav", hz[1], 250), tone("c.wav", hz[2], 250) };
    PulseSoundService service(QString::fromStdString(FServer.address()));
    // Connected, with the stream closed again after its idle time, as between two announcements.
    service.playFile(tone("warm.wav", 880, 50));
    const auto streamClosed = [&] { return HoraliaStreams(FServer.address()).empty(); };
    ASSERT_TRUE(WaitUntil(streamClosed, 3s));

    for (const int stoppedMs : { 400, 1500 }) {
        SCOPED_TRACE("stopped for " + std::to_string(stoppedMs) + " ms");
        const std::vector<float> samples = recorded([&] {
            FServer.pause();
            std::thread waker([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(stoppedMs));
                FServer.resume();
            });
            PlayChained(service, files);
            waker.join();
        });
        // PulseAudio's null sink makes up for the time it was stopped in one
        // burst, in which the first file can come out in pieces, some too
        // short for the analysis to name, with gaps too short for it to see;
        // a sink that wakes does not. So each file's pieces are added up: it
        // must be heard once, for most of its length. When the stream cannot
        // be refilled as fast as that burst takes it (a loaded machine, a
        // sanitizer's build), PulseAudio drops some of the first file too:
        // there it must only be heard, before the others.
        const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, hz);
        std::vector<std::pair<double, double>> files;   // tone, milliseconds heard
        for (const auto& segment : segments) {
            if (files.empty() || files.back().first != segment.hz)
                files.emplace_back(segment.hz, 0.0);
            files.back().second += segment.lengthMs();
        }
        ASSERT_EQ(files.size(), 3u) << SoundFixtures::Describe(segments);
        for (size_t i = 0; i < hz.size(); ++i) {
            EXPECT_EQ(files[i].first, hz[i]) << SoundFixtures::Describe(segments);
            const bool burstMayTakeSome = i == 0 && GetParam() == SoundStack::PulseAudio;
            EXPECT_GE(files[i].second, burstMayTakeSome ? 40 : 150) << SoundFixtures::Describe(segments);
            EXPECT_LE(files[i].second, 375) << SoundFixtures::Describe(segments);
        }
        ASSERT_TRUE(WaitUntil(streamClosed, 3s));
    }
}

// A server that stops answering for longer (here SIGSTOPped) is given up on
// after a few seconds, never sooner than a sink can take to wake; a purge
// ends such a wait at once; the calls of the rest of that announcement
// return at once; and once the server answers again a later announcement is
// heard without restarting the program.
TEST_P(ServerFailureTest, HungServerIsGivenUpOnAndHeardOnceItAnswers)
{
    ASSERT_TRUE(FServer.start());
    const QString before = tone("before.wav", 440, 200);
    const QString during = tone("during.wav", 550, 2000);
    const QString after = tone("after.wav", 660, 200);
    PulseSoundDelays delays;
    delays.hungServerPauseMs = 300;
    PulseSoundService service(QString::fromStdString(FServer.address()), delays);
    auto segments = heard([&] { service.playFile(before); }, { 440 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);

    FServer.pause();
    Clock::time_point returned;
    std::thread waiting([&] {
        service.playFile(during);
        returned = Clock::now();
    });
    std::this_thread::sleep_for(500ms);
    const auto purged = Clock::now();
    service.purge();
    EXPECT_LT(msSince(purged), 50.0);
    waiting.join();
    EXPECT_LT(msBetween(purged, returned), 100.0) << "a purge should end the wait for the server";

    auto start = Clock::now();
    service.playFile(during);
    const double givenUpMs = msSince(start);
    const auto givenUp = Clock::now();
    EXPECT_GT(givenUpMs, 2500.0) << "a sink that takes two seconds to wake is not hung";
    EXPECT_LT(givenUpMs, 3600.0);
    start = Clock::now();
    service.playFile(during);
    EXPECT_LT(msSince(start), 50.0) << "the rest of the announcement should not wait again";

    FServer.resume();
    // Past the pause after a time-out in which calls do not try the server.
    std::this_thread::sleep_until(givenUp + std::chrono::milliseconds(delays.hungServerPauseMs) + 50ms);
    segments = heard([&] { service.playFile(after); }, { 550, 660 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
    EXPECT_EQ(segments[0].hz, 660);
}

// A server that goes away in the middle of a file, or while it is stopped,
// ends the call without a hang; a server that appears later (again) is heard
// on the next call.
TEST_P(ServerFailureTest, ServerThatGoesAndComesIsHeardOnTheNextCall)
{
    const QString first = tone("first.wav", 440, 200);
    const QString interrupted = tone("long.wav", 550, 3000);
    const QString last = tone("last.wav", 660, 200);
    PulseSoundService service(QString::fromStdString(FServer.address()));

    const auto start = Clock::now();
    service.playFile(first);
    EXPECT_LT(msSince(start), 100.0) << "no server yet";

    for (const bool stoppedFirst : { false, true }) {
        SCOPED_TRACE(stoppedFirst ? "killed while stopped" : "killed while playing");
        ASSERT_TRUE(FServer.start());
        auto segments = heard([&] { service.playFile(first); }, { 440 });
        ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);

        Clock::time_point killed, returned;
        std::thread player([&] {
            service.playFile(interrupted);
            returned = Clock::now();
        });
        std::this_thread::sleep_for(400ms);
        if (stoppedFirst) {
            FServer.pause();
            std::this_thread::sleep_for(400ms);
        }
        killed = Clock::now();
        FServer.kill();
        player.join();
        EXPECT_LT(msBetween(killed, returned), 400.0);

        ASSERT_TRUE(FServer.start());
        segments = heard([&] { service.playFile(last); }, { 660 });
        ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
        EXPECT_NEAR(segments[0].lengthMs(), 200, 20);
    }
}
