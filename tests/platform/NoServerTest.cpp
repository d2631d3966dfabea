#include "PulseSoundService.h"
#include "SoundFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

double MillisecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Without a sound server the program must go on at once: a call that waited
// for a server, retried, or played the file's length in silence would stall
// every announcement. The bound is generous; connecting fails in about 1 ms.
TEST(PulseSoundServiceWithoutServer, EveryCallReturnsAtOnce)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav");
    ASSERT_TRUE(SoundFixtures::WriteTone(tone, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 2000 }));
    const QString broken = dir.filePath("broken.wav");
    ASSERT_TRUE(QFile(broken).open(QIODevice::WriteOnly));

    // The address given to the service, and the one libpulse reads from the environment.
    for (const bool fromEnvironment : { false, true }) {
        SCOPED_TRACE(fromEnvironment ? "PULSE_SERVER" : "address");
        const QString missing = "unix:" + dir.filePath("no-such-socket");
        if (fromEnvironment)
            ::setenv("PULSE_SERVER", missing.toLocal8Bit().constData(), 1);
        const auto start = std::chrono::steady_clock::now();
        {
            PulseSoundService service(fromEnvironment ? QString() : missing);
            for (int i = 0; i < 3; ++i) {
                EXPECT_LT(MillisecondsOf([&] { service.playFile(tone); }), 100.0);
                EXPECT_LT(MillisecondsOf([&] { service.playFile(broken); }), 100.0);
                EXPECT_LT(MillisecondsOf([&] { service.purge(); }), 100.0);
            }
            // Two threads at once, as a stopped and a new play thread overlap.
            std::thread other([&] { service.playFile(tone); });
            service.playFile(tone);
            other.join();
        }
        const double totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(totalMs, 500.0) << "including the service's destruction";
    }
}
