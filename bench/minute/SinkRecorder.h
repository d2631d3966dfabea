#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Records a sink's monitor (22050 Hz mono, 10 ms fragments, as parec does)
// and puts each sample on the wall clock: every fragment is stamped when it
// arrives, and the earliest arrival relative to its sample count among the
// fragments around a sample fixes its time, so a late wake-up of this thread
// never makes sound look late, and the sink's clock may drift from the wall's.
class SinkRecorder {
public:
    static constexpr int Rate = 22050;

    explicit SinkRecorder(const QString& sinkName);
    ~SinkRecorder();

    bool Start(QString& error);
    void Stop();

    const std::vector<int16_t>& Samples() const { return FSamples; }
    // Wall-clock milliseconds since the epoch at which the sample came out of the sink.
    double TimeOfSample(long index) const;
    // The sample that came out at that time.
    long SampleAt(double msec) const;
    // How far the sink's clock ran from the wall clock over the recording, in ms.
    double DriftMsec() const;

private:
    void Run(struct pa_simple* stream);
    double SampleZeroNear(long index) const;

    QString FSinkName;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::vector<int16_t> FSamples;
    // Per fragment: arrival minus the duration of the samples so far, the
    // wall-clock time of sample 0 as that fragment tells it.
    std::vector<double> FArrivalOffsets;
};
