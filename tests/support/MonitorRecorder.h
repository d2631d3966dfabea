#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Records a null sink's monitor (raw s16le mono on a pipe) and notes when
// each piece arrived, so a moment of the test's clock can be found again in
// the recording.
class MonitorRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int RateHz = 22050;

    // parec keeps the sink awake, as a listener does; the other lets it
    // suspend while it is quiet, as it does with nobody listening, and
    // records only what the sink plays once it has woken.
    enum class Sink { KeptAwake, FreeToSuspend };

    // server: a PULSE_SERVER address, or empty for the one in the environment;
    // latencyMs as RecorderLatencyMs() gives for the server's kind.
    MonitorRecorder(const std::string& sink, const std::string& server = std::string(), int latencyMs = 10,
                    Sink mode = Sink::KeptAwake);
    ~MonitorRecorder();

    // True once the monitor delivers samples, or for a sink free to suspend,
    // once the recording runs.
    bool waitUntilRecording(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Until the recording holds at least sounds sounds (loud stretches parted
    // by more than 50 ms of quiet) and then quiet time with nothing after the
    // last, at most longest: what a test waits for instead of the longest
    // time its sounds could take. True when so.
    bool waitUntilHeard(size_t sounds, std::chrono::milliseconds quiet,
                        std::chrono::milliseconds longest = std::chrono::seconds(10)) const;
    // Ends the recording and returns it, scaled to [-1, 1].
    std::vector<float> stop();
    // The recording's sample index that was captured at the given moment
    // (late by at most the monitor's fragment, about the latency asked for).
    double sampleAt(Clock::time_point moment) const;
    // The other way round: when the sample with this index was captured
    // (as late as sampleAt() is; a recorder that lets the sink sleep keeps
    // no time while it sleeps, so only this way is good there).
    Clock::time_point momentOf(size_t sample) const;

private:
    void readLoop();
    bool heard(size_t sounds, std::chrono::milliseconds quiet) const;
    bool waitUntilCaptureRuns(std::chrono::milliseconds timeout);

    Sink FMode;
    pid_t FPid = -1;
    int FPipe = -1;
    int FStatus = -1;      // the capture's standard error, where it says that it runs
    std::thread FReader;
    mutable std::mutex FLock;
    std::vector<int16_t> FSamples;
    std::vector<std::pair<Clock::time_point, size_t>> FArrivals;
    std::vector<char> FPartial;
};
