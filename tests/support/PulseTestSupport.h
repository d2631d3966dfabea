#pragma once

#include "MonitorRecorder.h"
#include "SoundFixtures.h"
#include "SoundService.h"
#include "SoundStack.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

inline void PrintTo(SoundStack stack, std::ostream* out) { *out << StackName(stack); }

// Runs a suite of tests once on each sound server.
#define HORALIA_ON_BOTH_STACKS(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(SoundStack::PulseAudio, SoundStack::PipeWire), \
                             [](const ::testing::TestParamInfo<SoundStack>& info) { return StackName(info.param); })

// What the tests that play through a server share: the shared test server
// of the stack the test runs on, its sink to record, a folder for fixtures,
// and a clock.
class PulseTest : public ::testing::TestWithParam<SoundStack> {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override
    {
        FServer = SharedTestServer(GetParam());
        if (!FServer.available())
            GTEST_SKIP() << "no " << StackName(GetParam()) << " test server (run under scripts/with-services.sh)";
        FSink = FServer.sink;
        ASSERT_TRUE(FDir.isValid());
    }

    QString address() const { return QString::fromStdString(FServer.address); }

    // A recorder of the test server's sink; wait for it before playing.
    std::unique_ptr<MonitorRecorder> sinkRecorder() const
    {
        return std::make_unique<MonitorRecorder>(FSink, FServer.address, RecorderLatencyMs(FServer.stack));
    }

    QString tone(const char* name, double hz, int ms, int rate = 22050, int channels = 1,
                 int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(SoundFixtures::WriteTone(path, { format, rate, channels, hz, ms })) << name;
        return path;
    }

    static double msSince(Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    static double msBetween(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    static double ms(size_t samples) { return 1000.0 * double(samples) / MonitorRecorder::RateHz; }

    // Plays the files one after another, each on a short-lived thread started by
    // the previous one's thread once its call returned, as the player does.
    static void PlayChained(SoundService& service, const std::vector<QString>& files, size_t index = 0)
    {
        if (index >= files.size())
            return;
        std::thread([&service, &files, index] {
            service.playFile(files[index]);
            PlayChained(service, files, index + 1);
        }).join();
    }

    TestSoundServer FServer;
    std::string FSink;
    QTemporaryDir FDir;
};
