#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Records a sink's monitor (22050 Hz mono, 10 ms fragments, as parec does)
// and puts each sample on the wall clock: every fragment is stamped when it
// arrives, and the earliest arrival relative to its sample count fixes the
// time of sample 0, so a late wake-up of this thread never makes sound look late.
class SinkRecorder {
public:
    static constexpr int Rate = 22050;

    explicit SinkRecorder(const QString& sinkName);
    ~SinkRecorder();

    bool Start(QString& error);
    void Stop();

    const std::vector<int16_t>& Samples() const { return FSamples; }
    // Wall-clock milliseconds since the epoch at which sample 0 came out of the sink.
    double FirstSampleMsec() const { return FFirstSampleMsec; }
    // Milliseconds by which the earliest arrival in the second half of the
    // recording trails the first half's: the drift of the sink's clock.
    double DriftMsec() const { return FDriftMsec; }

private:
    void Run(struct pa_simple* stream);

    QString FSinkName;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::vector<int16_t> FSamples;
    std::vector<double> FArrivalOffsets;   // arrival minus duration of the samples so far, per fragment
    double FFirstSampleMsec = 0.0;
    double FDriftMsec = 0.0;
};
