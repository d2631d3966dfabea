/*
 * Captures a sink's monitor on a background thread and converts between sample indexes and
 * wall-clock time. Start opens the stream and hands it to Run, which appends samples and one clock
 * estimate per fragment until Stop sets the flag and joins. Nothing locks the two vectors, so the
 * sample and time queries belong after Stop.
 */
#include "SinkRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>

namespace {

// Integer division gives 220 frames, about 9.98 ms.
constexpr int FragmentFrames = SinkRecorder::Rate / 100;

double WallClockMsec()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

} // namespace

SinkRecorder::SinkRecorder(const QString& sinkName)
    : FSinkName(sinkName)
{
}

SinkRecorder::~SinkRecorder()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    Stop();
}

bool SinkRecorder::Start(QString& error)
{
    pa_sample_spec sampleSpec{};
    sampleSpec.format = PA_SAMPLE_S16LE;
    sampleSpec.rate = Rate;
    sampleSpec.channels = 1;
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    // 440 bytes; larger fragments would make the arrival stamps coarser.
    attr.fragsize = FragmentFrames * sizeof(int16_t);
    const QByteArray device = (FSinkName + QStringLiteral(".monitor")).toUtf8();
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "horalia-minute-bench", PA_STREAM_RECORD, device.constData(),
                                      "monitor", &sampleSpec, nullptr, &attr, &code);
    if (!stream) {
        error = QStringLiteral("cannot record %1: %2").arg(QString::fromUtf8(device), QString::fromUtf8(pa_strerror(code)));
        return false;
    }
    FThread = std::thread([this, stream] { Run(stream); });
    return true;
}

void SinkRecorder::Stop()
{
    if (!FThread.joinable())
        return;
    // Run sees the flag only between reads, so the join waits for the current fragment.
    FStop = true;
    FThread.join();
}

double SinkRecorder::SampleZeroNear(long index) const
{
    // 20 s either side: long enough to catch a prompt wake-up, short enough
    // that the drift of the sink's clock stays below a millisecond.
    constexpr long Reach = 20 * 100;
    const long fragments = long(FArrivalOffsets.size());
    if (fragments == 0)
        return 0.0;
    // Indexes outside the recording use the nearest fragment; index 441000 gives centre 2004 and a
    // window of fragments 4 to 4004.
    const long centre = std::clamp(index / FragmentFrames, 0L, fragments - 1);
    const auto begin = FArrivalOffsets.begin() + std::max(0L, centre - Reach);
    const auto end = FArrivalOffsets.begin() + std::min(fragments, centre + Reach + 1);
    return *std::min_element(begin, end);
}

double SinkRecorder::TimeOfSample(long index) const
{
    return SampleZeroNear(index) + double(index) * 1000.0 / Rate;
}

long SinkRecorder::SampleAt(double msec) const
{
    // Two steps: the first finds the neighbourhood, the second uses its clock.
    long index = long((msec - SampleZeroNear(0)) * Rate / 1000.0);
    index = long((msec - SampleZeroNear(index)) * Rate / 1000.0);
    return index;
}

double SinkRecorder::DriftMsec() const
{
    const long last = long(FSamples.size()) - 1;
    // Zero for an empty recording, and also when both ends share the same earliest fragment.
    return SampleZeroNear(last) - SampleZeroNear(0);
}

void SinkRecorder::Run(pa_simple* stream)
{
    int16_t fragment[FragmentFrames];
    while (!FStop) {
        int code = 0;
        if (pa_simple_read(stream, fragment, sizeof fragment, &code) < 0)
            break;
        const double arrival = WallClockMsec();
        FSamples.insert(FSamples.end(), fragment, fragment + FragmentFrames);
        // The size already includes this fragment, since its arrival marks its end: the first one
        // subtracts 9.98 ms.
        FArrivalOffsets.push_back(arrival - double(FSamples.size()) * 1000.0 / Rate);
    }
    pa_simple_free(stream);
}
