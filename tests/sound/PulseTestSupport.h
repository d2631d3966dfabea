/*
 * Prepares each test and puts its measurements in one unit: set-up skips the test when no sink is
 * named, and the helpers write tone files and turn clock moments or recorded samples into
 * milliseconds.
 */
#pragma once

#include "MonitorRecorder.h"
#include "SoundFixtures.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <string>

// What the tests that play through a server share: the sink to record,
// a folder for fixtures, and a clock.
class PulseTest : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override
    {
        const char* sink = std::getenv("HORALIA_TEST_SINK");
        // An empty variable counts as unset; the skip returns from here, so the test body does not
        // run.
        if (!sink || !*sink)
            GTEST_SKIP() << "HORALIA_TEST_SINK is not set (run under scripts/with-services.sh)";
        sink_ = sink;
        ASSERT_TRUE(dir_.isValid());
    }

    QString tone(const char* name, double hz, int ms, int rate = 22050, int channels = 1,
                 int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        const QString path = dir_.filePath(name);
        // ASSERT_ needs a void function, so a failed write is only noted and the path is returned
        // anyway.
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

    // At 22050 samples a second, 441 samples give 20 ms.
    static double ms(size_t samples) { return 1000.0 * double(samples) / MonitorRecorder::kRate; }

    std::string sink_;
    QTemporaryDir dir_;
};
