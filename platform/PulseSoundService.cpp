#include "PulseSoundService.h"

#include "RealClock.h"
#include "SoundFileReader.h"

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

constexpr pa_usec_t UsecPerMsec = PA_USEC_PER_MSEC;
// Enough audio ahead that the next file's thread, started when this call
// returns, is writing before the queue runs dry even on a busy machine (70 ms
// was seen to underrun under load); a purge flushes it, so a stop stays instant.
constexpr pa_usec_t TargetLatency = 150 * UsecPerMsec;
constexpr pa_usec_t RequestSize = 10 * UsecPerMsec;
// Files are decoded and written in small chunks, so a purge is seen between two.
constexpr int ChunkMs = 20;
// A sink that wakes from idle may swallow the first milliseconds of a new
// stream. Kept short; a stream made ready ahead of its call needs none.
constexpr int LeadInMs = 10;
// A server may be slow without being hung: a Bluetooth or USB sink waking
// from suspend holds it for 0.3 to 2 s, and idle sinks are suspended after
// about 5 s, so nearly every announcement may start on one. No wait on the
// server lasts longer than this; one that does not answer by then is taken
// as gone. Only the play thread waits: a purge ends the wait at once.
constexpr pa_usec_t ServerTimeout = 3000 * UsecPerMsec;
// What is queued at exit is the last file's last tens of milliseconds.
constexpr pa_usec_t ExitDrainTimeout = 750 * UsecPerMsec;

// Every deadline and queue end below is on this clock, not pa_rtclock: the
// server plays in real time whatever the program's own clocks say.
pa_usec_t RealNow()
{
    return RealClock::NowUsec();
}

struct SampleFormat {
    int rate = 0;
    int channels = 0;
    bool operator==(const SampleFormat& other) const { return rate == other.rate && channels == other.channels; }
    bool operator!=(const SampleFormat& other) const { return !(*this == other); }
};

const SampleFormat DefaultToneFormat { 22050, 1 };

// The sound settings of the desktop list the clock by these, show its icon
// and remember its volume by its id.
pa_proplist* AnnouncementProperties()
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Horalia");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, HORALIA_APPSTREAM_ID);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, HORALIA_APPSTREAM_ID);
    char binary[256];
    if (pa_get_binary_name(binary, sizeof binary))
        pa_proplist_sets(properties, PA_PROP_APPLICATION_PROCESS_BINARY, binary);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    return properties;
}

// A wait at exit must end even where the program's clocks are faked or
// frozen (libfaketime reaches every clock libpulse reads): this one goes to
// the kernel directly.
void SleepRealMs(int ms)
{
    timespec pause{0, long(ms) * 1000000L};
    while (::syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, 0, &pause, &pause) != 0 && errno == EINTR) {}
}

pa_sample_spec SpecOf(SampleFormat format)
{
    pa_sample_spec sampleSpec {};
    sampleSpec.format = PA_SAMPLE_FLOAT32NE;
    sampleSpec.rate = static_cast<uint32_t>(format.rate);
    sampleSpec.channels = static_cast<uint8_t>(std::clamp(format.channels, 0, 255));
    return sampleSpec;
}

bool Playable(SampleFormat format)
{
    if (format.channels <= 0 || format.channels > int(PA_CHANNELS_MAX))
        return false;
    const pa_sample_spec sampleSpec = SpecOf(format);
    return pa_sample_spec_valid(&sampleSpec) != 0;
}

int64_t ChunkFrames(SampleFormat format)
{
    return std::max<int64_t>(1, int64_t(format.rate) * ChunkMs / 1000);
}

std::vector<float> DefaultTone(SampleFormat format)
{
    const int64_t frames = int64_t(format.rate) * PulseSoundService::DefaultToneMs / 1000;
    const int64_t ramp = std::max<int64_t>(1, int64_t(format.rate) * 5 / 1000);
    std::vector<float> samples(size_t(frames * format.channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double envelope = std::min({ 1.0, double(i) / ramp, double(frames - 1 - i) / ramp });
        const double value = 0.3 * envelope * std::sin(2 * M_PI * PulseSoundService::DefaultToneHz * double(i) / format.rate);
        for (int c = 0; c < format.channels; ++c)
            samples[size_t(i * format.channels + c)] = float(value);
    }
    return samples;
}

// The frames one call plays, a chunk at a time: the decoded file, or the
// default tone when the file gives none.
class CallSamples {
public:
    // False when the file gives no frame at all.
    bool useFile(SoundFileReader& file)
    {
        if (!file.isOpen() || !Playable({ file.rate(), file.channels() }))
            return false;
        FFile = &file;
        start({ file.rate(), file.channels() });
        return FFrames > 0;
    }

    void useDefaultTone(SampleFormat format)
    {
        FFile = nullptr;
        FTone = DefaultTone(format);
        start(format);
    }

    SampleFormat format() const { return FFormat; }
    const float* data() const { return FChunk.data(); }
    size_t bytes() const { return size_t(FFrames) * sizeof(float) * size_t(FFormat.channels); }

    // The next chunk; false at the end.
    bool next()
    {
        if (FFile) {
            FFrames = FFile->read(FChunk.data(), ChunkFrames(FFormat));
        } else {
            const size_t samples = std::min(FChunk.size(), FTone.size() - FTonePosition);
            std::copy_n(FTone.begin() + ptrdiff_t(FTonePosition), samples, FChunk.begin());
            FTonePosition += samples;
            FFrames = int64_t(samples) / FFormat.channels;
        }
        return FFrames > 0;
    }

private:
    void start(SampleFormat format)
    {
        FFormat = format;
        FChunk.assign(size_t(ChunkFrames(format) * format.channels), 0.0f);
        FTonePosition = 0;
        next();
    }

    SampleFormat FFormat;
    std::vector<float> FChunk;
    int64_t FFrames = 0;
    SoundFileReader* FFile = nullptr;
    std::vector<float> FTone;
    size_t FTonePosition = 0;
};

} // namespace

// Everything below is guarded by the threaded main loop's lock, except
// FCutEpoch (read between chunks without it) and FCallMutex.
class PulseSoundService::Connection {
public:
    Connection(const QString& serverAddress, const PulseSoundDelays& delays);
    ~Connection();

    void play(const QString& path, const std::atomic<bool>* stopRequested);
    void purge();
    void prepare(const QString& path);
    void waitUntilPlayed(const std::atomic<bool>& stopRequested);

private:
    class LoopLock {
    public:
        explicit LoopLock(pa_threaded_mainloop* loop) : FLoop(loop) { pa_threaded_mainloop_lock(FLoop); }
        ~LoopLock() { pa_threaded_mainloop_unlock(FLoop); }
        void unlock() { pa_threaded_mainloop_unlock(FLoop); }
        void relock() { pa_threaded_mainloop_lock(FLoop); }
    private:
        pa_threaded_mainloop* FLoop;
    };

    bool isCut(uint64_t epoch) const { return FCutEpoch.load() != epoch; }
    void cut();
    bool startConnecting();
    bool connectContext(uint64_t epoch, pa_usec_t deadline);
    pa_usec_t retireStreamUnlessOf(SampleFormat format);
    bool startStream(SampleFormat format, pa_usec_t leadIn);
    bool openStream(SampleFormat format, uint64_t epoch, pa_usec_t deadline);
    void continuePreparing();
    void writeFrames(CallSamples& samples, uint64_t epoch, LoopLock& lock);
    bool writeNow(const void* data, size_t bytes);
    void drainQueue();
    void retireStream();
    static void closeStream(pa_stream* stream);
    void closeRetiringStreams();
    void giveUpOnServer();
    void dropConnection();
    void armIdleTimer(pa_usec_t after);
    void cancelIdleTimer();
    template <class Done> bool waitUntil(Done done, pa_usec_t deadline);

    static void onContextState(pa_context*, void* self);
    static void onStreamWake(pa_stream*, void* self);
    static void onStreamWritable(pa_stream*, size_t, void* self);
    static void onTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onIdle(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onRetiredDrained(pa_stream* stream, int, void* self);
    static void onQueueDrained(pa_stream* stream, int, void* self);

    pa_usec_t loopTimeOf(pa_usec_t realDeadline) const;
    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(FLoop); }
    void wake() { pa_threaded_mainloop_signal(FLoop, 0); }

    const QByteArray FServerAddress;
    const pa_usec_t FIdleClose;
    const pa_usec_t FHungServerPause;
    const pa_usec_t FReadyStreamWait;
    // How the connection and its streams name themselves to the server.
    pa_proplist* const FProperties = AnnouncementProperties();
    // The main loop's timers run on pa_rtclock, which may run faster than RealNow().
    const pa_usec_t FRealStart = RealNow();
    const pa_usec_t FLoopStart = pa_rtclock_now();
    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;
    SampleFormat FStreamFormat;
    SampleFormat FLastFormat = DefaultToneFormat;
    bool FLeadInPending = false;
    pa_usec_t FLeadIn = 0;
    // When what the open stream holds will have played.
    pa_usec_t FQueuedEnd = 0;
    bool FDrainRequested = false;        // for the open stream, not yet done
    std::vector<pa_stream*> FRetiring;   // draining their last samples before they close
    pa_time_event* FIdleTimer = nullptr;
    pa_usec_t FIdleDeadline = 0;
    int FCallsInProgress = 0;
    bool FPreparing = false;             // a stream of FPreparedFormat to open once connected
    SampleFormat FPreparedFormat;
    pa_usec_t FQuietUntil = 0;
    std::atomic<uint64_t> FCutEpoch { 0 };
    std::mutex FCallMutex;               // one call writes to the stream at a time
};

PulseSoundService::Connection::Connection(const QString& serverAddress, const PulseSoundDelays& delays)
    : FServerAddress(serverAddress.toUtf8())
    , FIdleClose(pa_usec_t(delays.idleCloseMs) * UsecPerMsec)
    , FHungServerPause(pa_usec_t(delays.hungServerPauseMs) * UsecPerMsec)
    , FReadyStreamWait(pa_usec_t(delays.readyStreamWaitMs) * UsecPerMsec)
{
    FLoop = pa_threaded_mainloop_new();
    if (FLoop && pa_threaded_mainloop_start(FLoop) < 0) {
        pa_threaded_mainloop_free(FLoop);
        FLoop = nullptr;
    }
}

PulseSoundService::Connection::~Connection()
{
    pa_proplist_free(FProperties);
    if (!FLoop)
        return;
    {
        LoopLock lock(FLoop);
        cancelIdleTimer();
        if (FContext && pa_context_get_state(FContext) == PA_CONTEXT_READY) {
            if (FStream)
                retireStream();
            // Polled on the real clock rather than waited for on the loop's
            // timers, which never fire on a frozen clock.
            const pa_usec_t deadline = RealNow() + ExitDrainTimeout;
            while (!FRetiring.empty() && FContext && RealNow() < deadline) {
                lock.unlock();
                SleepRealMs(10);
                lock.relock();
            }
        }
        dropConnection();
    }
    pa_threaded_mainloop_stop(FLoop);
    pa_threaded_mainloop_free(FLoop);
}

void PulseSoundService::Connection::play(const QString& path, const std::atomic<bool>* stopRequested)
{
    if (!FLoop)
        return;
    SoundFileReader file(path);

    uint64_t epoch;
    {
        LoopLock lock(FLoop);
        // A stop raised before this point has its purge still to come or
        // already done; either way this call must not cut off its successor.
        if (stopRequested && stopRequested->load())
            return;
        // As a new system sound cuts off the one that plays, a call that
        // starts while another still runs ends that other one.
        if (FCallsInProgress > 0)
            cut();
        ++FCallsInProgress;
        epoch = FCutEpoch.load();
    }
    std::lock_guard<std::mutex> call(FCallMutex);

    CallSamples samples;
    // The tone takes the open stream's format, so it joins the announcement without a reopen.
    if (!samples.useFile(file)) {
        LoopLock lock(FLoop);
        samples.useDefaultTone(FStream ? FStreamFormat : FLastFormat);
    }

    LoopLock lock(FLoop);
    cancelIdleTimer();
    const pa_usec_t deadline = RealNow() + ServerTimeout;
    if (!isCut(epoch) && connectContext(epoch, deadline) && openStream(samples.format(), epoch, deadline)) {
        FLastFormat = samples.format();
        writeFrames(samples, epoch, lock);
    }
    --FCallsInProgress;
    if (FCallsInProgress == 0)
        drainQueue();
    armIdleTimer(FIdleClose);
}

void PulseSoundService::Connection::purge()
{
    if (!FLoop)
        return;
    LoopLock lock(FLoop);
    cut();
}

void PulseSoundService::Connection::cut()
{
    ++FCutEpoch;
    FQueuedEnd = 0;
    if (FStream && pa_stream_get_state(FStream) == PA_STREAM_READY) {
        if (pa_operation* flush = pa_stream_flush(FStream, nullptr, nullptr))
            pa_operation_unref(flush);
    }
    closeRetiringStreams();
    wake();
}

void PulseSoundService::Connection::prepare(const QString& path)
{
    if (!FLoop)
        return;
    // Only the header is read; the voice library's files are small and soon cached.
    const SoundFileReader file(path);
    const SampleFormat fileFormat { file.rate(), file.channels() };
    LoopLock lock(FLoop);
    if (FCallsInProgress > 0)
        return;
    FPreparedFormat = file.isOpen() && Playable(fileFormat) ? fileFormat : FLastFormat;
    FPreparing = startConnecting();
    continuePreparing();
}

void PulseSoundService::Connection::waitUntilPlayed(const std::atomic<bool>& stopRequested)
{
    if (!FLoop)
        return;
    LoopLock lock(FLoop);
    const uint64_t epoch = FCutEpoch.load();
    const pa_usec_t end = FQueuedEnd;
    if (!FStream)
        return;
    waitUntil([&] { return isCut(epoch) || stopRequested.load() || RealNow() >= end; }, end);
}

// Runs where the loop's lock is held, the main loop's own state callbacks
// included, and never waits: once the connection is there, the stream is
// opened, and the call that comes for it waits for it to be ready.
void PulseSoundService::Connection::continuePreparing()
{
    if (!FPreparing)
        return;
    const pa_context_state_t state = FContext ? pa_context_get_state(FContext) : PA_CONTEXT_FAILED;
    if (FCallsInProgress > 0 || !PA_CONTEXT_IS_GOOD(state)) {
        // A call connects anew where this could not.
        FPreparing = false;
        return;
    }
    if (state != PA_CONTEXT_READY)
        return;
    FPreparing = false;
    // A stream that comes a second before its first word has woken a
    // sleeping sink by then: no lead-in is needed to cover the wake.
    if (startStream(FPreparedFormat, retireStreamUnlessOf(FPreparedFormat)))
        armIdleTimer(FReadyStreamWait);
}

// Starts connecting unless a connection is there or on its way; false when none can be tried now.
bool PulseSoundService::Connection::startConnecting()
{
    if (FContext && !PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)))
        dropConnection();
    if (FContext)
        return true;
    if (RealNow() < FQuietUntil)
        return false;
    FContext = pa_context_new_with_proplist(api(), "Horalia", FProperties);
    if (!FContext)
        return false;
    pa_context_set_state_callback(FContext, &Connection::onContextState, this);
    const char* server = FServerAddress.isEmpty() ? nullptr : FServerAddress.constData();
    if (pa_context_connect(FContext, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropConnection();
        return false;
    }
    return true;
}

bool PulseSoundService::Connection::connectContext(uint64_t epoch, pa_usec_t deadline)
{
    if (!startConnecting())
        return false;
    const bool settled = waitUntil([&] {
        const pa_context_state_t state = pa_context_get_state(FContext);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state) || isCut(epoch);
    }, deadline);
    if (!settled) {
        giveUpOnServer();
        return false;
    }
    const pa_context_state_t state = pa_context_get_state(FContext);
    if (!PA_CONTEXT_IS_GOOD(state))
        dropConnection();
    return state == PA_CONTEXT_READY && !isCut(epoch);
}

// A stream of another format drains beside the new one: the new one waits
// behind silence until the old one's queue has played, or the two would
// overlap. Returns how long that is.
pa_usec_t PulseSoundService::Connection::retireStreamUnlessOf(SampleFormat format)
{
    if (!FStream || (FStreamFormat == format && PA_STREAM_IS_GOOD(pa_stream_get_state(FStream))))
        return 0;
    const pa_usec_t now = RealNow();
    const pa_usec_t stillQueued = FQueuedEnd > now ? FQueuedEnd - now : 0;
    retireStream();
    return stillQueued;
}

// Opens a stream of the format unless one is open, without waiting for it;
// leadIn is the silence written first once it is ready.
bool PulseSoundService::Connection::startStream(SampleFormat format, pa_usec_t leadIn)
{
    if (FStream)
        return true;
    const pa_sample_spec sampleSpec = SpecOf(format);
    pa_channel_map channels;
    pa_channel_map_init_extend(&channels, sampleSpec.channels, PA_CHANNEL_MAP_WAVEEX);
    FStream = pa_stream_new_with_proplist(FContext, "Announcement", &sampleSpec, &channels, FProperties);
    if (!FStream)
        return false;
    pa_stream_set_state_callback(FStream, &Connection::onStreamWake, this);
    pa_stream_set_write_callback(FStream, &Connection::onStreamWritable, this);
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(TargetLatency, &sampleSpec));
    buffer.prebuf = uint32_t(pa_usec_to_bytes(RequestSize, &sampleSpec));
    buffer.minreq = uint32_t(pa_usec_to_bytes(RequestSize, &sampleSpec));
    buffer.fragsize = uint32_t(-1);
    if (pa_stream_connect_playback(FStream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
        closeStream(FStream);
        FStream = nullptr;
        return false;
    }
    FStreamFormat = format;
    FDrainRequested = false;
    FLeadInPending = leadIn > 0;
    FLeadIn = leadIn;
    FQueuedEnd = 0;
    return true;
}

bool PulseSoundService::Connection::openStream(SampleFormat format, uint64_t epoch, pa_usec_t deadline)
{
    if (!startStream(format, LeadInMs * UsecPerMsec + retireStreamUnlessOf(format)))
        return false;
    const bool settled = waitUntil([&] {
        const pa_stream_state_t state = pa_stream_get_state(FStream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state) || isCut(epoch);
    }, deadline);
    if (!settled) {
        giveUpOnServer();
        return false;
    }
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(FStream))) {
        closeStream(FStream);
        FStream = nullptr;
        return false;
    }
    if (pa_stream_get_state(FStream) != PA_STREAM_READY || isCut(epoch))
        return false;
    if (FLeadInPending) {
        const std::vector<float> silence(size_t(int64_t(format.rate) * int64_t(FLeadIn) / int64_t(PA_USEC_PER_SEC))
                                         * size_t(format.channels));
        if (!writeNow(silence.data(), silence.size() * sizeof(float)))
            return false;
        FLeadInPending = false;
    }
    return true;
}

void PulseSoundService::Connection::writeFrames(CallSamples& samples, uint64_t epoch, LoopLock& lock)
{
    const size_t frameBytes = sizeof(float) * size_t(samples.format().channels);
    for (;;) {
        const char* data = reinterpret_cast<const char*>(samples.data());
        size_t left = samples.bytes();
        while (left > 0) {
            size_t writable = 0;
            const bool settled = waitUntil([&] {
                if (isCut(epoch) || pa_stream_get_state(FStream) != PA_STREAM_READY)
                    return true;
                writable = pa_stream_writable_size(FStream);
                return writable == size_t(-1) || writable >= frameBytes;
            }, RealNow() + ServerTimeout);
            if (!settled) {
                giveUpOnServer();
                return;
            }
            if (isCut(epoch))
                return;
            if (pa_stream_get_state(FStream) != PA_STREAM_READY || writable == size_t(-1)) {
                dropConnection();
                return;
            }
            const size_t bytes = std::min(left, writable - writable % frameBytes);
            if (!writeNow(data, bytes))
                return;
            data += bytes;
            left -= bytes;
        }
        // Decoding needs no lock; a purge meanwhile is seen before the next write.
        lock.unlock();
        const bool more = samples.next();
        lock.relock();
        if (!more)
            break;
    }
    // Less than the pre-buffer may be queued after an underrun: start it anyway.
    if (pa_operation* trigger = pa_stream_trigger(FStream, nullptr, nullptr))
        pa_operation_unref(trigger);
}

bool PulseSoundService::Connection::writeNow(const void* data, size_t bytes)
{
    if (pa_stream_write(FStream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0) {
        const pa_sample_spec written = SpecOf(FStreamFormat);
        const pa_usec_t length = pa_bytes_to_usec(bytes, &written);
        FQueuedEnd = std::max(FQueuedEnd, RealNow()) + length;
        return true;
    }
    dropConnection();
    return false;
}

// PipeWire plays a stream's queue in whole periods of its graph (20 to 40 ms
// here, more where the period is raised) and holds back a last part shorter
// than one until the stream is drained: left to the idle close, that part
// came half a second late, as a stray fragment of the last word. A drain
// asked for now plays it out as soon as the queue runs dry, padded with
// silence; a file that follows in time just plays on, and the stream stays
// open for it. PulseAudio plays the queue out either way.
void PulseSoundService::Connection::drainQueue()
{
    if (FDrainRequested || !FStream || pa_stream_get_state(FStream) != PA_STREAM_READY)
        return;
    if (pa_operation* drain = pa_stream_drain(FStream, &Connection::onQueueDrained, this)) {
        pa_operation_unref(drain);
        FDrainRequested = true;
    }
}

void PulseSoundService::Connection::retireStream()
{
    pa_stream* stream = FStream;
    FStream = nullptr;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_operation* drain = pa_stream_get_state(stream) == PA_STREAM_READY
        ? pa_stream_drain(stream, &Connection::onRetiredDrained, this)
        : nullptr;
    if (!drain) {
        closeStream(stream);
        return;
    }
    pa_operation_unref(drain);
    FRetiring.push_back(stream);
}

void PulseSoundService::Connection::closeStream(pa_stream* stream)
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) == PA_STREAM_READY || pa_stream_get_state(stream) == PA_STREAM_CREATING)
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulseSoundService::Connection::closeRetiringStreams()
{
    for (pa_stream* stream : FRetiring)
        closeStream(stream);
    FRetiring.clear();
}

void PulseSoundService::Connection::giveUpOnServer()
{
    FQuietUntil = RealNow() + FHungServerPause;
    dropConnection();
}

void PulseSoundService::Connection::dropConnection()
{
    cancelIdleTimer();
    FPreparing = false;
    if (FStream) {
        closeStream(FStream);
        FStream = nullptr;
    }
    closeRetiringStreams();
    if (FContext) {
        pa_context_set_state_callback(FContext, nullptr, nullptr);
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
        FContext = nullptr;
    }
    wake();
}

void PulseSoundService::Connection::armIdleTimer(pa_usec_t after)
{
    if (!FContext || !FStream)
        return;
    FIdleDeadline = RealNow() + after;
    const pa_usec_t when = loopTimeOf(FIdleDeadline);
    if (FIdleTimer)
        pa_context_rttime_restart(FContext, FIdleTimer, when);
    else
        FIdleTimer = pa_context_rttime_new(FContext, when, &Connection::onIdle, this);
}

void PulseSoundService::Connection::cancelIdleTimer()
{
    if (FIdleTimer) {
        api()->time_free(FIdleTimer);
        FIdleTimer = nullptr;
    }
}

// A deadline on RealNow() as a time of the main loop's clock, at the rate
// seen between the two clocks so far.
pa_usec_t PulseSoundService::Connection::loopTimeOf(pa_usec_t realDeadline) const
{
    const pa_usec_t realNow = RealNow();
    const pa_usec_t loopNow = pa_rtclock_now();
    const pa_usec_t left = realDeadline > realNow ? realDeadline - realNow : 0;
    double rate = 1.0;
    if (realNow - FRealStart > 100 * UsecPerMsec)
        rate = double(loopNow - FLoopStart) / double(realNow - FRealStart);
    return loopNow + pa_usec_t(double(left) * std::max(rate, 1.0));
}

// Waits with the loop's lock held (released meanwhile) until done() or the deadline.
template <class Done>
bool PulseSoundService::Connection::waitUntil(Done done, pa_usec_t deadline)
{
    while (!done()) {
        if (!FContext || RealNow() >= deadline)
            return false;
        // On a fast clock the timer fires early; the loop waits again for the rest.
        pa_time_event* timer = pa_context_rttime_new(FContext, loopTimeOf(deadline), &Connection::onTimer, this);
        pa_threaded_mainloop_wait(FLoop);
        api()->time_free(timer);
    }
    return true;
}

void PulseSoundService::Connection::onContextState(pa_context*, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    connection->wake();
    connection->continuePreparing();
}

void PulseSoundService::Connection::onStreamWake(pa_stream*, void* self)
{
    static_cast<Connection*>(self)->wake();
}

void PulseSoundService::Connection::onStreamWritable(pa_stream*, size_t, void* self)
{
    static_cast<Connection*>(self)->wake();
}

void PulseSoundService::Connection::onTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    static_cast<Connection*>(self)->wake();
}

void PulseSoundService::Connection::onIdle(pa_mainloop_api* api, pa_time_event* timer, const struct timeval*, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    if (RealNow() < connection->FIdleDeadline) {
        pa_context_rttime_restart(connection->FContext, timer, connection->loopTimeOf(connection->FIdleDeadline));
        return;
    }
    api->time_free(timer);
    connection->FIdleTimer = nullptr;
    if (connection->FCallsInProgress == 0 && connection->FStream)
        connection->retireStream();
}

void PulseSoundService::Connection::onQueueDrained(pa_stream* stream, int, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    if (stream == connection->FStream)
        connection->FDrainRequested = false;
}

void PulseSoundService::Connection::onRetiredDrained(pa_stream* stream, int, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    auto& retiring = connection->FRetiring;
    const auto found = std::find(retiring.begin(), retiring.end(), stream);
    if (found != retiring.end()) {
        retiring.erase(found);
        closeStream(stream);
    }
    connection->wake();
}

PulseSoundService::PulseSoundService(const QString& serverAddress, const PulseSoundDelays& delays)
    : FConnection(std::make_unique<Connection>(serverAddress, delays))
{
}

PulseSoundService::~PulseSoundService() = default;

void PulseSoundService::playFile(const QString& path)
{
    FConnection->play(path, nullptr);
}

void PulseSoundService::playFileUnlessStopped(const QString& path, const std::atomic<bool>& stopRequested)
{
    FConnection->play(path, &stopRequested);
}

void PulseSoundService::purge()
{
    FConnection->purge();
}

void PulseSoundService::prepare(const QString& path)
{
    FConnection->prepare(path);
}

void PulseSoundService::waitUntilPlayed(const std::atomic<bool>& stopRequested)
{
    FConnection->waitUntilPlayed(stopRequested);
}
