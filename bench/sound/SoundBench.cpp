// Plays pairs of same-format files through the player into the test sink,
// records its monitor and prints the silence between the two files, beside
// a baseline that opens a stream per file and drains it (what a synchronous
// call over pa_simple does). Then how long a stop takes to silence the sink.
//   scripts/with-services.sh build/bin/sound_bench [repetitions]
#include "CPlayer.h"
#include "MonitorRecorder.h"
#include "PrivateSoundServer.h"
#include "PulseSoundService.h"
#include "SoundFileReader.h"
#include "SoundFixtures.h"

#include <QTemporaryDir>

#include <pulse/simple.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The baseline's pa_simple runs a second main loop beside the service's; the two
// pass memory through libpulse's lock-free free lists, whose atomics the
// thread sanitizer cannot see in the uninstrumented library. Only read by a
// sanitized build.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libpulsecommon-16.1.so\n";
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kToneMs = 300;

double Ms(size_t samples) { return 1000.0 * double(samples) / MonitorRecorder::kRate; }

struct Join {
    double gapMs;      // the longest silence inside the played span
    double spanMs;     // first to last audible sample
    bool contiguous;   // no silence and exactly the two files' length
};

Join Measure(const std::vector<float>& samples)
{
    const auto [first, last] = SoundFixtures::LoudSpan(samples);
    const size_t quiet = SoundFixtures::LongestQuietRun(samples, first, last);
    // A sine crosses zero for a sample or two; that is no gap.
    const double gap = quiet <= 3 ? 0.0 : Ms(quiet);
    const double span = Ms(last - first);
    return { gap, span, gap == 0.0 && std::abs(span - 2 * kToneMs) <= 1.0 };
}

std::vector<float> Record(const std::string& sink, const std::function<void()>& play)
{
    MonitorRecorder recorder(sink);
    if (!recorder.waitUntilRecording()) {
        std::fprintf(stderr, "parec does not record %s.monitor\n", sink.c_str());
        std::exit(1);
    }
    play();
    std::this_thread::sleep_for(200ms);
    return recorder.stop();
}

void PlayThroughPlayer(const QString& first, const QString& second)
{
    CPlayer player;
    player.Play(first + "|" + second);
    while (player.Playing())
        std::this_thread::sleep_for(2ms);
}

// One stream for the file, with the server's default buffering, drained at its
// end; a stop flag is looked at between chunks and flushes it.
void PlayStreamPerFileUntil(const QString& path, const std::atomic<bool>& stop)
{
    SoundFileReader file(path);
    pa_sample_spec sampleSpec { PA_SAMPLE_FLOAT32NE, uint32_t(file.rate()), uint8_t(file.channels()) };
    pa_simple* stream = pa_simple_new(nullptr, "Horalia baseline", PA_STREAM_PLAYBACK, nullptr, "file",
                                      &sampleSpec, nullptr, nullptr, nullptr);
    if (!stream)
        return;
    std::vector<float> chunk(size_t(file.rate() / 50 * file.channels()));
    while (!stop) {
        const int64_t frames = file.read(chunk.data(), file.rate() / 50);
        if (frames == 0)
            break;
        pa_simple_write(stream, chunk.data(), size_t(frames) * sizeof(float) * size_t(file.channels()), nullptr);
    }
    if (stop)
        pa_simple_flush(stream, nullptr);
    else
        pa_simple_drain(stream, nullptr);
    pa_simple_free(stream);
}

template <class T>
std::string Stats(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "min %6.1f  median %6.1f  max %6.1f", double(values.front()),
                  double(values[values.size() / 2]), double(values.back()));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const char* sinkName = std::getenv("HORALIA_TEST_SINK");
    if (!sinkName || !*sinkName) {
        std::fprintf(stderr, "HORALIA_TEST_SINK is not set: run under scripts/with-services.sh\n");
        return 1;
    }
    const std::string sink = sinkName;
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;

    struct Format { const char* name; int rate; int channels; int format; };
    const std::vector<Format> formats {
        { "16000 Hz mono PCM16", 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "22050 Hz mono PCM16", 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "44100 Hz stereo PCM16", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
    };
    std::printf("Silence between two %d ms files of one format (%d runs each, ms)\n", kToneMs, repetitions);
    for (const Format& format : formats) {
        const QString first = dir.filePath(QString("first-%1.wav").arg(format.rate));
        const QString second = dir.filePath(QString("second-%1.wav").arg(format.rate));
        SoundFixtures::WriteTone(first, { format.format, format.rate, format.channels, 440, kToneMs });
        SoundFixtures::WriteTone(second, { format.format, format.rate, format.channels, 660, kToneMs });

        std::vector<double> playerGaps, baselineGaps;
        int playerContiguous = 0, baselineContiguous = 0;
        for (int run = 0; run < repetitions; ++run) {
            const Join player = Measure(Record(sink, [&] { PlayThroughPlayer(first, second); }));
            playerGaps.push_back(player.gapMs);
            playerContiguous += player.contiguous;
            // Let the service's idle stream close, so each run starts as an announcement does.
            std::this_thread::sleep_for(700ms);
            const Join baseline = Measure(Record(sink, [&] {
                const std::atomic<bool> never { false };
                PlayStreamPerFileUntil(first, never);
                PlayStreamPerFileUntil(second, never);
            }));
            baselineGaps.push_back(baseline.gapMs);
            baselineContiguous += baseline.contiguous;
        }
        std::printf("  %-22s player (CPlayer, one stream): %s  sample-contiguous %d/%d\n", format.name,
                    Stats(playerGaps).c_str(), playerContiguous, repetitions);
        std::printf("  %-22s baseline (stream per file):   %s  sample-contiguous %d/%d\n", "",
                    Stats(baselineGaps).c_str(), baselineContiguous, repetitions);
    }

    const QString longTone = dir.filePath("long.wav");
    SoundFixtures::WriteTone(longTone, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 3000 });
    std::vector<double> playerSilence, playerCall, baselineSilence;
    for (int run = 0; run < repetitions; ++run) {
        {
            MonitorRecorder recorder(sink);
            recorder.waitUntilRecording();
            CPlayer player;
            player.Play(longTone);
            std::this_thread::sleep_for(600ms);
            const auto stopped = Clock::now();
            player.Stop();
            playerCall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - stopped).count());
            std::this_thread::sleep_for(200ms);
            const double at = recorder.sampleAt(stopped);
            const std::vector<float> samples = recorder.stop();
            playerSilence.push_back(Ms(SoundFixtures::LoudSpan(samples).second) - Ms(size_t(at)));
        }
        {
            MonitorRecorder recorder(sink);
            recorder.waitUntilRecording();
            std::atomic<bool> stop { false };
            std::thread baseline([&] { PlayStreamPerFileUntil(longTone, stop); });
            std::this_thread::sleep_for(600ms);
            const auto stopped = Clock::now();
            stop = true;
            baseline.join();
            std::this_thread::sleep_for(200ms);
            const double at = recorder.sampleAt(stopped);
            const std::vector<float> samples = recorder.stop();
            baselineSilence.push_back(Ms(SoundFixtures::LoudSpan(samples).second) - Ms(size_t(at)));
        }
        std::this_thread::sleep_for(700ms);
    }
    std::printf("Stop while a file plays: time until the sink is silent (ms, as mapped from the test's clock onto\n"
                "the recording; the mapping is good to about +-10 ms, so values near 0 mean 'at once')\n");
    std::printf("  player (CPlayer::Stop, flush):               %s\n", Stats(playerSilence).c_str());
    std::printf("  baseline (stream per file, stop flag+flush): %s\n", Stats(baselineSilence).c_str());
    std::printf("  CPlayer::Stop call itself:                   %s\n", Stats(playerCall).c_str());

    // How long the caller is held when the server is missing or hung.
    const auto timed = [](const std::function<void()>& action) {
        const auto start = Clock::now();
        action();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const QString shortTone = dir.filePath("short.wav");
    SoundFixtures::WriteTone(shortTone, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 300 });
    std::vector<double> missingCalls;
    {
        PulseSoundService service("unix:" + dir.filePath("no-such-socket"));
        for (int i = 0; i < 20; ++i)
            missingCalls.push_back(timed([&] { service.playFile(shortTone); }));
    }
    std::vector<double> hungFirst, hungNext, hungPurge;
    PrivateSoundServer server;
    if (server.start()) {
        for (int run = 0; run < repetitions; ++run) {
            PulseSoundService service(QString::fromStdString(server.address()));
            service.playFile(shortTone);
            server.pause();
            hungFirst.push_back(timed([&] { service.playFile(shortTone); }));
            hungNext.push_back(timed([&] { service.playFile(shortTone); }));
            hungPurge.push_back(timed([&] { service.purge(); }));
            server.resume();
        }
    }
    std::printf("Server trouble: how long a call holds its caller (ms)\n");
    std::printf("  no server (missing socket), playFile:        %s\n", Stats(missingCalls).c_str());
    if (!hungFirst.empty()) {
        std::printf("  SIGSTOPped server, first playFile:           %s\n", Stats(hungFirst).c_str());
        std::printf("  SIGSTOPped server, next playFile:            %s\n", Stats(hungNext).c_str());
        std::printf("  SIGSTOPped server, purge:                    %s\n", Stats(hungPurge).c_str());
    }
    return 0;
}
