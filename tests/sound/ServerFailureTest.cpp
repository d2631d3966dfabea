#include "PrivateSoundServer.h"
#include "PulseSoundService.h"
#include "PulseTestSupport.h"

#include <thread>

using SoundFixtures::ToneSegments;

class ServerFailureTest : public PulseTest {
protected:
    // Records the private server's sink while action runs; returns the tones heard.
    std::vector<SoundFixtures::Segment> heard(const std::function<void()>& action, const std::vector<double>& candidates)
    {
        MonitorRecorder recorder(PrivateSoundServer::kSink, server_.address(), RecorderLatencyMs(GetParam()));
        EXPECT_TRUE(recorder.waitUntilRecording());
        action();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return ToneSegments(recorder.stop(), MonitorRecorder::kRate, candidates);
    }

    PrivateSoundServer server_ { GetParam() };
};
HORALIA_ON_BOTH_STACKS(ServerFailureTest);

// A server that stops answering (here SIGSTOPped) must not hold the program:
// every call gives up after a short time-out, and once the server answers
// again a later announcement is heard without restarting the program.
TEST_P(ServerFailureTest, HungServerDoesNotHoldTheCaller)
{
    ASSERT_TRUE(server_.start());
    const QString before = tone("before.wav", 440, 200);
    const QString during = tone("during.wav", 550, 2000);
    const QString after = tone("after.wav", 660, 200);
    PulseSoundService service(QString::fromStdString(server_.address()));
    auto segments = heard([&] { service.playFile(before); }, { 440 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);

    server_.pause();
    for (int i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        service.playFile(during);
        EXPECT_LT(msSince(start), 600.0) << "call " << i;
        const auto purgeStart = Clock::now();
        service.purge();
        EXPECT_LT(msSince(purgeStart), 50.0);
    }
    server_.resume();
    // Past the pause after a time-out in which calls do not try the server.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    segments = heard([&] { service.playFile(after); }, { 550, 660 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
    EXPECT_EQ(segments[0].hz, 660);
}

// A server that goes away in the middle of a file ends the call without a
// hang; a server that appears later (again) is heard on the next call.
TEST_P(ServerFailureTest, ServerThatGoesAndComesIsHeardOnTheNextCall)
{
    const QString first = tone("first.wav", 440, 200);
    const QString interrupted = tone("long.wav", 550, 3000);
    const QString last = tone("last.wav", 660, 200);
    PulseSoundService service(QString::fromStdString(server_.address()));

    const auto start = Clock::now();
    service.playFile(first);
    EXPECT_LT(msSince(start), 100.0) << "no server yet";

    ASSERT_TRUE(server_.start());
    auto segments = heard([&] { service.playFile(first); }, { 440 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);

    Clock::time_point killed, returned;
    std::thread player([&] {
        service.playFile(interrupted);
        returned = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    killed = Clock::now();
    server_.kill();
    player.join();
    EXPECT_LT(msBetween(killed, returned), 400.0);

    ASSERT_TRUE(server_.start());
    segments = heard([&] { service.playFile(last); }, { 660 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
    EXPECT_NEAR(segments[0].lengthMs(), 200, 20);
}
