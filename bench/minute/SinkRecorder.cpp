#include "SinkRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>

namespace {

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
    Stop();
}

bool SinkRecorder::Start(QString& error)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = Rate;
    spec.channels = 1;
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = FragmentFrames * sizeof(int16_t);
    const QByteArray device = (FSinkName + QStringLiteral(".monitor")).toUtf8();
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "horalia-minute-bench", PA_STREAM_RECORD, device.constData(),
                                      "monitor", &spec, nullptr, &attr, &code);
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
    FStop = true;
    FThread.join();
    if (FArrivalOffsets.empty())
        return;
    FFirstSampleMsec = *std::min_element(FArrivalOffsets.begin(), FArrivalOffsets.end());
    const auto middle = FArrivalOffsets.begin() + long(FArrivalOffsets.size() / 2);
    FDriftMsec = *std::min_element(middle, FArrivalOffsets.end()) - *std::min_element(FArrivalOffsets.begin(), middle);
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
        FArrivalOffsets.push_back(arrival - double(FSamples.size()) * 1000.0 / Rate);
    }
    pa_simple_free(stream);
}
