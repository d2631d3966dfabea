// The sound service on PulseAudio and on PipeWire, side by side, each figure
// beside a baseline that opens a stream per file and drains it (what a
// synchronous call over pa_simple does):
// - the silence between two same-format files played through the player,
//   and any sound after the end of the second;
// - how long a stop takes to silence the sink;
// - how long a call holds its caller with no server, or a stopped one;
// - the time from a call to its first sample, on a sink that is awake and on
//   one that has suspended itself after 5 s of silence.
//   scripts/with-services.sh build/bin/sound_bench [repetitions]
#include "CPlayer.h"
#include "MonitorRecorder.h"
#include "PrivateSoundServer.h"
#include "PulseSoundService.h"
#include "SoundFileReader.h"
#include "SoundFixtures.h"
#include "SoundStack.h"

#include <QTemporaryDir>

#include <pulse/simple.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

constexpr int ToneMs = 300;
const std::array<SoundStack, 2> Stacks { SoundStack::PulseAudio, SoundStack::PipeWire };

double Ms(size_t samples) { return 1000.0 * double(samples) / MonitorRecorder::RateHz; }

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Timed(const std::function<void()>& action)
{
    const auto start = Clock::now();
    action();
    return MsBetween(start, Clock::now());
}

struct Join {
    double gapMs;      // the longest silence inside the two files' span
    double afterMs;    // sound heard after the end of the second file
    bool contiguous;   // no silence, nothing after, and exactly the two files' length
};

Join Measure(const std::vector<float>& samples)
{
    const auto [first, last] = SoundFixtures::LoudSpan(samples);
    const size_t end = std::min(last, first + size_t(2 * ToneMs * MonitorRecorder::RateHz / 1000));
    const size_t quiet = SoundFixtures::LongestQuietRun(samples, first, end);
    // A sine crosses zero for a sample or two; that is no gap.
    const double gap = quiet <= 3 ? 0.0 : Ms(quiet);
    const double after = std::max(0.0, Ms(last - first) - 2 * ToneMs - gap - 1.0);
    return { gap, after, gap == 0.0 && after == 0.0 && std::abs(Ms(last - first) - 2 * ToneMs) <= 1.0 };
}

// Keeps recording past the service's idle close, so a stray sound after the end is caught.
std::vector<float> Record(const TestSoundServer& server, const std::function<void()>& play)
{
    MonitorRecorder recorder(server.sink, server.address, RecorderLatencyMs(server.stack));
    if (!recorder.waitUntilRecording()) {
        std::fprintf(stderr, "parec does not record %s.monitor\n", server.sink.c_str());
        std::exit(1);
    }
    play();
    std::this_thread::sleep_for(1200ms);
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
void PlayStreamPerFileUntil(const std::string& server, const QString& path, const std::atomic<bool>& stop)
{
    SoundFileReader file(path);
    pa_sample_spec sampleSpec { PA_SAMPLE_FLOAT32NE, uint32_t(file.rate()), uint8_t(file.channels()) };
    pa_simple* stream = pa_simple_new(server.c_str(), "Horalia baseline", PA_STREAM_PLAYBACK, nullptr, "file",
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

void PlayStreamPerFile(const std::string& server, const QString& path)
{
    const std::atomic<bool> never { false };
    PlayStreamPerFileUntil(server, path, never);
}

template <class T>
std::string Stats(std::vector<T> values)
{
    if (values.empty())
        return "-";
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", double(values.front()), double(values[values.size() / 2]),
                  double(values.back()));
    return text;
}

// Rows of figures, one column per server, printed together at the end.
class Table {
public:
    void heading(const std::string& text) { rows_.push_back({ text, {}, true }); }
    void set(const std::string& label, size_t column, const std::string& value)
    {
        auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return !r.heading && r.label == label; });
        if (row == rows_.end())
            row = rows_.insert(rows_.end(), Row { label, {}, false });
        row->values[column] = value;
    }
    void print() const
    {
        std::printf("%-54s %-30s %-30s\n", "", StackName(Stacks[0]), StackName(Stacks[1]));
        for (const Row& row : rows_) {
            if (row.heading)
                std::printf("%s\n", row.label.c_str());
            else
                std::printf("  %-52s %-30s %-30s\n", row.label.c_str(), row.values[0].c_str(), row.values[1].c_str());
        }
    }

private:
    struct Row {
        std::string label;
        std::array<std::string, 2> values;
        bool heading;
    };
    std::vector<Row> rows_;
};

// The silence between two files and any sound after them, player against baseline.
void MeasureJoins(const TestSoundServer& server, size_t column, int repetitions, QTemporaryDir& dir, Table& table)
{
    struct Format { const char* name; int rate; int channels; int format; };
    const std::vector<Format> formats {
        { "16000 Hz mono PCM16", 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "22050 Hz mono PCM16", 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "44100 Hz stereo PCM16", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
    };
    for (const Format& format : formats) {
        const QString first = dir.filePath(QString("first-%1.wav").arg(format.rate));
        const QString second = dir.filePath(QString("second-%1.wav").arg(format.rate));
        SoundFixtures::WriteTone(first, { format.format, format.rate, format.channels, 440, ToneMs });
        SoundFixtures::WriteTone(second, { format.format, format.rate, format.channels, 660, ToneMs });

        std::vector<double> playerGaps, playerAfter, baselineGaps, baselineAfter;
        int playerContiguous = 0, baselineContiguous = 0;
        for (int run = 0; run < repetitions; ++run) {
            const Join player = Measure(Record(server, [&] { PlayThroughPlayer(first, second); }));
            playerGaps.push_back(player.gapMs);
            playerAfter.push_back(player.afterMs);
            playerContiguous += player.contiguous;
            const Join baseline = Measure(Record(server, [&] {
                PlayStreamPerFile(server.address, first);
                PlayStreamPerFile(server.address, second);
            }));
            baselineGaps.push_back(baseline.gapMs);
            baselineAfter.push_back(baseline.afterMs);
            baselineContiguous += baseline.contiguous;
        }
        const auto contiguous = [&](int count) {
            return "  " + std::to_string(count) + "/" + std::to_string(repetitions) + " exact";
        };
        table.set(std::string(format.name) + ", player: gap", column, Stats(playerGaps) + contiguous(playerContiguous));
        table.set(std::string(format.name) + ", player: sound after the end", column, Stats(playerAfter));
        table.set(std::string(format.name) + ", baseline: gap", column,
                  Stats(baselineGaps) + contiguous(baselineContiguous));
        table.set(std::string(format.name) + ", baseline: sound after the end", column, Stats(baselineAfter));
    }
}

// From a stop while a file plays to the last sound on the sink, on the
// test's clock mapped onto the recording: the mapping is as late as the
// recorder, so this is measured with two recorder latencies.
void MeasureStops(const TestSoundServer& server, size_t column, int repetitions, int recorderMs, QTemporaryDir& dir,
                  Table& table)
{
    const QString longTone = dir.filePath("long.wav");
    SoundFixtures::WriteTone(longTone, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 3000 });
    std::vector<double> playerSilence, playerCall, baselineSilence;
    const auto silenceAfter = [&](const std::function<void()>& start, const std::function<void()>& stop) {
        MonitorRecorder recorder(server.sink, server.address, recorderMs);
        recorder.waitUntilRecording();
        start();
        std::this_thread::sleep_for(600ms);
        const auto stopped = Clock::now();
        stop();
        std::this_thread::sleep_for(200ms);
        const double at = recorder.sampleAt(stopped);
        const std::vector<float> samples = recorder.stop();
        return Ms(SoundFixtures::LoudSpan(samples).second) - Ms(size_t(at));
    };
    for (int run = 0; run < repetitions; ++run) {
        {
            CPlayer player;
            playerSilence.push_back(silenceAfter([&] { player.Play(longTone); },
                                                 [&] { playerCall.push_back(Timed([&] { player.Stop(); })); }));
        }
        std::atomic<bool> stop { false };
        std::thread baseline;
        baselineSilence.push_back(silenceAfter(
            [&] { baseline = std::thread([&] { PlayStreamPerFileUntil(server.address, longTone, stop); }); },
            [&] {
                stop = true;
                baseline.join();
            }));
        std::this_thread::sleep_for(700ms);
    }
    const std::string recorder = ", recorder " + std::to_string(recorderMs) + " ms";
    table.set("player (CPlayer::Stop, flush)" + recorder, column, Stats(playerSilence));
    table.set("baseline (stop flag, flush)" + recorder, column, Stats(baselineSilence));
    table.set("CPlayer::Stop call itself" + recorder, column, Stats(playerCall));
}

// How long calls hold their caller on a server that is stopped (SIGSTOP).
void MeasureHungServer(SoundStack stack, size_t column, int repetitions, QTemporaryDir& dir, Table& table)
{
    const QString shortTone = dir.filePath("short.wav");
    SoundFixtures::WriteTone(shortTone, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 300 });
    std::vector<double> first, next, purge;
    PrivateSoundServer server(stack);
    if (!server.start())
        return;
    for (int run = 0; run < repetitions; ++run) {
        PulseSoundService service(QString::fromStdString(server.address()));
        service.playFile(shortTone);
        server.pause();
        first.push_back(Timed([&] { service.playFile(shortTone); }));
        next.push_back(Timed([&] { service.playFile(shortTone); }));
        purge.push_back(Timed([&] { service.purge(); }));
        server.resume();
    }
    table.set("stopped server, first playFile (gives up)", column, Stats(first));
    table.set("stopped server, next playFile", column, Stats(next));
    table.set("stopped server, purge", column, Stats(purge));
}

// From the call to the first sample heard, on a sink that has fallen asleep
// and on one that is awake. The recorder lets the sink sleep, so it was
// connected before it did; it asks for 10 ms, and the figures include its
// own lateness, the same in every row.
void MeasureFirstSample(SoundStack stack, size_t column, int repetitions, QTemporaryDir& dir, Table& table)
{
    const QString word = dir.filePath("word.wav");
    SoundFixtures::WriteTone(word, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 200 });
    PrivateSoundServer server(stack);
    if (!server.start())
        return;
    std::vector<double> player[2], baseline[2];   // [asleep]
    // Connected once, as the program stays; its stream is closed again after each word.
    PulseSoundService service(QString::fromStdString(server.address()));
    service.playFile(dir.filePath("silence.wav"));
    for (int run = 0; run < repetitions; ++run) {
        for (const bool asleep : { true, false }) {
            for (const bool throughPlayer : { true, false }) {
                MonitorRecorder recorder(PrivateSoundServer::SinkName, server.address(), 10,
                                         MonitorRecorder::Sink::FreeToSuspend);
                if (!recorder.waitUntilRecording())
                    return;
                if (asleep) {
                    for (int i = 0; i < 200 && server.sinkState() != "SUSPENDED"; ++i)
                        std::this_thread::sleep_for(50ms);
                } else {
                    // Wakes the sink without a sound of its own, and lets the service's stream close.
                    PlayStreamPerFile(server.address(), dir.filePath("silence.wav"));
                    std::this_thread::sleep_for(700ms);
                }
                const auto called = Clock::now();
                if (throughPlayer)
                    service.playFile(word);
                else
                    PlayStreamPerFile(server.address(), word);
                std::this_thread::sleep_for(400ms);
                const auto first = SoundFixtures::LoudSpan(recorder.stop()).first;
                (throughPlayer ? player : baseline)[asleep].push_back(MsBetween(called, recorder.momentOf(first)));
            }
        }
    }
    table.set("suspended sink, player (PulseSoundService)", column, Stats(player[1]));
    table.set("suspended sink, baseline (stream per file)", column, Stats(baseline[1]));
    table.set("awake sink, player (PulseSoundService)", column, Stats(player[0]));
    table.set("awake sink, baseline (stream per file)", column, Stats(baseline[0]));
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    SoundFixtures::WriteTone(dir.filePath("silence.wav"), { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0, 100 });

    Table table;
    table.heading("Silence between two " + std::to_string(ToneMs) + " ms files of one format, and sound after the end"
                  " (ms, min / median / max of " + std::to_string(repetitions) + ")");
    std::vector<TestSoundServer> servers;
    for (size_t column = 0; column < Stacks.size(); ++column) {
        const TestSoundServer server = SharedTestServer(Stacks[column]);
        if (!server.available()) {
            std::fprintf(stderr, "no %s test server: run under scripts/with-services.sh\n", StackName(Stacks[column]));
            return 1;
        }
        servers.push_back(server);
        PulseSoundService service(QString::fromStdString(server.address));
        SetSoundService(&service);
        MeasureJoins(server, column, repetitions, dir, table);
        SetSoundService(nullptr);
    }
    table.heading("Stop while a file plays: until the sink is silent (ms; the recorder's latency makes it later)");
    for (size_t column = 0; column < servers.size(); ++column) {
        PulseSoundService service(QString::fromStdString(servers[column].address));
        SetSoundService(&service);
        for (const int recorderMs : { 10, 50 })
            MeasureStops(servers[column], column, repetitions, recorderMs, dir, table);
        SetSoundService(nullptr);
    }
    table.heading("Server trouble: how long a call holds its caller (ms)");
    const QString shortTone = dir.filePath("short.wav");
    SoundFixtures::WriteTone(shortTone, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 300 });
    std::vector<double> missing;
    {
        PulseSoundService service("unix:" + dir.filePath("no-such-socket"));
        for (int i = 0; i < 20; ++i)
            missing.push_back(Timed([&] { service.playFile(shortTone); }));
    }
    table.set("no server (missing socket), playFile", 0, Stats(missing));
    table.set("no server (missing socket), playFile", 1, "(the same: no server at all)");
    for (size_t column = 0; column < Stacks.size(); ++column)
        MeasureHungServer(Stacks[column], column, repetitions, dir, table);
    const int wakes = std::min(repetitions, 3);
    table.heading("From a call to its first sample heard (ms, " + std::to_string(wakes)
                  + " runs; the sink sleeps after 5 s of silence)");
    for (size_t column = 0; column < Stacks.size(); ++column)
        MeasureFirstSample(Stacks[column], column, wakes, dir, table);
    table.print();
    return 0;
}
