// Records a sink's monitor to standard output as raw 16-bit mono at 22050 Hz,
// as parec does, but without keeping the sink awake: the sink may suspend
// while nothing plays and wake for the next stream as it would with nobody
// listening, and what it plays then is still recorded.
//   monitor_capture SERVER SOURCE LATENCY_MS    (SERVER "" for the default one)
// Ends on SIGINT or SIGTERM, or when the server or the reader goes.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

pa_mainloop_api* Api = nullptr;
pa_stream* Capture = nullptr;
const char* Source = nullptr;
uint32_t LatencyMs = 50;

void Quit(int status)
{
    Api->quit(Api, status);
}

void OnRead(pa_stream* stream, size_t, void*)
{
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return Quit(1);
        if (bytes == 0)
            break;
        // A hole (data is null) is what the sink did not play: silence.
        static const char zeros[4096] = {};
        for (size_t done = 0; done < bytes;) {
            const size_t piece = data ? bytes - done : std::min(bytes - done, sizeof zeros);
            const ssize_t written = ::write(STDOUT_FILENO, data ? static_cast<const char*>(data) + done : zeros, piece);
            if (written <= 0)
                return Quit(0);
            done += size_t(written);
        }
        pa_stream_drop(stream);
    }
}

void OnStreamState(pa_stream* stream, void*)
{
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        Quit(1);
}

void LookForCapture(pa_context* context);

// Standard error hears once that the server records for this client: the
// sink may be asleep and give nothing yet, and PipeWire reports the stream
// ready only once it plays.
void OnSourceOutput(pa_context* context, const pa_source_output_info* output, int last, void*)
{
    static bool found = false;
    if (found)
        return;
    if (!last && output->client == pa_context_get_index(context)) {
        found = true;
        std::fputs("recording\n", stderr);
    } else if (last) {
        timeval soon;
        pa_timeval_add(pa_gettimeofday(&soon), 20 * PA_USEC_PER_MSEC);
        Api->time_new(Api, &soon, [](pa_mainloop_api* api, pa_time_event* timer, const timeval*, void* context) {
            api->time_free(timer);
            LookForCapture(static_cast<pa_context*>(context));
        }, context);
    }
}

void LookForCapture(pa_context* context)
{
    if (pa_operation* listing = pa_context_get_source_output_info_list(context, OnSourceOutput, nullptr))
        pa_operation_unref(listing);
}

void OnContextState(pa_context* context, void*)
{
    const pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state))
        return Quit(1);
    if (state != PA_CONTEXT_READY || Capture)
        return;
    const pa_sample_spec format { PA_SAMPLE_S16LE, 22050, 1 };
    // PulseAudio reads the flag below; PipeWire takes the node's own property instead.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, "node.passive", "true");
    Capture = pa_stream_new_with_proplist(context, "Horalia test recorder", &format, nullptr, properties);
    pa_proplist_free(properties);
    pa_stream_set_state_callback(Capture, OnStreamState, nullptr);
    pa_stream_set_read_callback(Capture, OnRead, nullptr);
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.fragsize = uint32_t(pa_usec_to_bytes(LatencyMs * PA_USEC_PER_MSEC, &format));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(Capture, Source, &buffer, flags) < 0)
        return Quit(1);
    LookForCapture(context);
}

void OnSignal(pa_mainloop_api*, pa_signal_event*, int, void*)
{
    Quit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: monitor_capture SERVER SOURCE LATENCY_MS\n");
        return 2;
    }
    Source = argv[2];
    LatencyMs = uint32_t(std::atoi(argv[3]));
    std::signal(SIGPIPE, SIG_IGN);
    // A sink that sleeps gives nothing to write, so a broken pipe would not
    // tell that the test has gone: its end does.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1)
        return 0;
    pa_mainloop* loop = pa_mainloop_new();
    Api = pa_mainloop_get_api(loop);
    pa_signal_init(Api);
    pa_signal_new(SIGINT, OnSignal, nullptr);
    pa_signal_new(SIGTERM, OnSignal, nullptr);
    pa_context* context = pa_context_new(Api, "Horalia test recorder");
    pa_context_set_state_callback(context, OnContextState, nullptr);
    if (pa_context_connect(context, *argv[1] ? argv[1] : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return 1;
    int status = 1;
    pa_mainloop_run(loop, &status);
    if (Capture)
        pa_stream_unref(Capture);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_signal_done();
    pa_mainloop_free(loop);
    return status;
}
