/*
 * Starts a capture process that writes raw samples into a pipe, and a reader thread that turns the
 * bytes into 16-bit samples and notes the total reached at each arrival. The waits and the time
 * lookups read these two lists under FLock, which the reader holds while it adds to them. stop()
 * ends the process first, so that the pipe reaches its end and the thread returns, and closes the
 * descriptors only after the join.
 */
#include "MonitorRecorder.h"

#include "WaitUntil.h"

#include <csignal>
#include <poll.h>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

MonitorRecorder::MonitorRecorder(const std::string& sink, const std::string& server, int latencyMs, Sink mode)
    : FMode(mode)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    int statusFds[2] = { -1, -1 };
    if (mode == Sink::FreeToSuspend && ::pipe(statusFds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> args;
    if (mode == Sink::FreeToSuspend) {
        posix_spawn_file_actions_adddup2(&actions, statusFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, statusFds[0]);
        posix_spawn_file_actions_addclose(&actions, statusFds[1]);
        args = { HORALIA_MONITOR_CAPTURE, server, sink + ".monitor", std::to_string(latencyMs) };
    } else {
        args = { "parec", "-d", sink + ".monitor", "--rate=" + std::to_string(RateHz), "--channels=1",
                 "--format=s16le", "--latency-msec=" + std::to_string(latencyMs), "--raw" };
        if (!server.empty())
            args.push_back("--server=" + server);
    }
    // These pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        FPid = -1;
    // The parent has to give up its own copy of the write end: read() reports the end of the pipe
    // only when no process holds one, and readLoop() needs that to return. After a failed spawn
    // the reader therefore ends at once, without samples.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    FPipe = fds[0];
    if (mode == Sink::FreeToSuspend) {
        ::close(statusFds[1]);
        FStatus = statusFds[0];
    }
    FReader = std::thread([this] { readLoop(); });
}

MonitorRecorder::~MonitorRecorder()
{
    stop();
}

void MonitorRecorder::readLoop()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(FPipe, buffer, sizeof buffer);
        if (got <= 0)
            return;
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(FLock);
        FPartial.insert(FPartial.end(), buffer, buffer + got);
        // A read may end in the middle of a sample. The odd byte stays in FPartial for the next
        // piece: 4095 bytes give 2047 samples and leave one byte.
        const size_t whole = FPartial.size() / 2;
        for (size_t i = 0; i < whole; ++i) {
            int16_t value;
            std::memcpy(&value, FPartial.data() + 2 * i, 2);
            FSamples.push_back(value);
        }
        FPartial.erase(FPartial.begin(), FPartial.begin() + ptrdiff_t(whole * 2));
        // The count is the total including this piece, so times and counts never fall along the
        // list; both lookups rely on that order.
        FArrivals.emplace_back(now, FSamples.size());
    }
}

bool MonitorRecorder::waitUntilRecording(std::chrono::milliseconds timeout)
{
    if (FMode == Sink::FreeToSuspend)
        return waitUntilCaptureRuns(timeout);
    // Steady means more than 22050 / 20 = 1102 samples, about 50 ms of recording.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> guard(FLock);
            // The first pieces can come in a burst; wait for the steady flow.
            if (FSamples.size() > size_t(RateHz) / 20)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool MonitorRecorder::waitUntilCaptureRuns(std::chrono::milliseconds timeout)
{
    std::string said;
    const auto deadline = Clock::now() + timeout;
    // The word may come split over two reads, so the text is gathered. Each poll gets only the
    // time left, which keeps the whole wait within the timeout; a capture that ends early gives
    // false.
    while (said.find("recording\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd status { FStatus, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&status, 1, int(left.count())) <= 0)
            return false;
        char buffer[256];
        const ssize_t got = ::read(FStatus, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        said.append(buffer, size_t(got));
    }
    return true;
}

bool MonitorRecorder::waitUntilHeard(size_t sounds, std::chrono::milliseconds quiet,
                                     std::chrono::milliseconds longest) const
{
    return WaitUntil([&] { return heard(sounds, quiet); }, longest);
}

bool MonitorRecorder::heard(size_t sounds, std::chrono::milliseconds quiet) const
{
    // As loud as SoundFixtures::LoudSpan counts.
    constexpr int16_t loud = int16_t(0.02 * 32768);
    // A loud sample starts a new sound only if it is the first or follows more than 1102 quiet
    // ones, so the low points within a wave don't split a sound.
    constexpr size_t parting = size_t(RateHz) / 20;
    std::lock_guard<std::mutex> guard(FLock);
    size_t count = 0;
    size_t quietRun = 0;
    bool any = false;
    for (const int16_t value : FSamples) {
        if (value > loud || value < -loud) {
            if (!any || quietRun > parting)
                ++count;
            any = true;
            quietRun = 0;
        } else {
            ++quietRun;
        }
    }
    // The quiet run is the one at the end of the recording: 200 ms asks for 200 * 22050 / 1000 =
    // 4410 samples.
    return count >= sounds && quietRun >= size_t(quiet.count()) * size_t(RateHz) / 1000;
}

std::vector<float> MonitorRecorder::stop()
{
    // A second call, such as the destructor's after a test's own, finds no process, thread or
    // descriptor left and only scales the samples again.
    if (FPid > 0) {
        ::kill(FPid, SIGINT);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }
    if (FReader.joinable())
        FReader.join();
    for (int* fd : { &FPipe, &FStatus }) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    std::lock_guard<std::mutex> guard(FLock);
    std::vector<float> scaled;
    scaled.reserve(FSamples.size());
    for (int16_t value : FSamples)
        scaled.push_back(float(value) / 32768.0f);
    return scaled;
}

double MonitorRecorder::sampleAt(Clock::time_point moment) const
{
    std::lock_guard<std::mutex> guard(FLock);
    // The samples that had arrived by then, plus those captured since the last piece.
    double position = 0;
    // Counts on from the last piece that had arrived: a total of 4410 reached 10 ms before the
    // moment gives 4410 + 220.5 = 4630.5. A moment before the first piece gives 0.
    for (const auto& [when, count] : FArrivals) {
        if (when > moment)
            break;
        position = double(count) + std::chrono::duration<double>(moment - when).count() * RateHz;
    }
    return position;
}

MonitorRecorder::Clock::time_point MonitorRecorder::momentOf(size_t sample) const
{
    std::lock_guard<std::mutex> guard(FLock);
    // The piece that brought the sample arrived when its last sample was captured.
    for (const auto& [when, count] : FArrivals) {
        if (count > sample)
            return when - std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(count - 1 - sample) / RateHz));
    }
    // The sample has not been recorded yet.
    return Clock::time_point::max();
}
