#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Records a null sink's monitor with parec (raw s16le mono on a pipe) and
// notes when each piece arrived, so a moment of the test's clock can be
// found again in the recording.
class MonitorRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = 22050;

    // server: a PULSE_SERVER address, or empty for the one in the environment.
    MonitorRecorder(const std::string& sink, const std::string& server = std::string());
    ~MonitorRecorder();

    // True once the monitor delivers samples.
    bool waitUntilRecording(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Ends the recording and returns it, scaled to [-1, 1].
    std::vector<float> stop();
    // The recording's sample index that was captured at the given moment
    // (late by at most the monitor's fragment, about 10 ms).
    double sampleAt(Clock::time_point moment) const;

private:
    void readLoop();

    pid_t pid_ = -1;
    int pipe_ = -1;
    std::thread reader_;
    mutable std::mutex lock_;
    std::vector<int16_t> samples_;
    std::vector<std::pair<Clock::time_point, size_t>> arrivals_;
    std::vector<char> partial_;
};
