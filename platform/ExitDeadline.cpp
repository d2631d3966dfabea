#include "ExitDeadline.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// 0 while no end is under way.
std::atomic<std::int64_t> DeadlineNs{0};
std::atomic<int> Status{0};
std::atomic<bool> Installed{false};
// Arm writes a byte here to wake the watch.
int WakePipe[2] = {-1, -1};

// Straight from the kernel: a faked clock (libfaketime, which tests and
// users run the clock under) must not bring the end forward or put it off.
std::int64_t MonotonicNs()
{
    timespec now{};
    ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Waits for a wake-up for at most the time given (none: for ever).
void WaitForWake(std::int64_t ns)
{
    pollfd wake{WakePipe[0], POLLIN, 0};
    timespec timeout{time_t(ns / 1000000000), long(ns % 1000000000)};
    ::syscall(SYS_ppoll, &wake, 1, ns < 0 ? nullptr : &timeout, nullptr, 0);
    char drained[64];
    while (::read(WakePipe[0], drained, sizeof drained) > 0) {}
}

[[noreturn]] void EndNow()
{
    static const char message[] =
        "horalia: the end took too long (a display, a bus or a dialog held it); ended without "
        "waiting further\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(Status.load());
}

void Watch()
{
    for (;;) {
        const std::int64_t deadline = DeadlineNs.load();
        if (deadline == 0) {
            WaitForWake(-1);
            continue;
        }
        const std::int64_t left = deadline - MonotonicNs();
        if (left <= 0)
            EndNow();
        WaitForWake(left);
    }
}

} // namespace

namespace ExitDeadline {

void Install()
{
    if (Installed.load() || ::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    std::thread(&Watch).detach();
    Installed.store(true);
}

void Arm(int msecs, int status)
{
    if (!Installed.load())
        return;
    const std::int64_t wanted = MonotonicNs() + std::int64_t(msecs) * 1000000;
    std::int64_t current = DeadlineNs.load();
    while (current == 0 || wanted < current) {
        if (DeadlineNs.compare_exchange_weak(current, wanted)) {
            Status.store(status);
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(WakePipe[1], &byte, 1);
            return;
        }
    }
}

} // namespace ExitDeadline
