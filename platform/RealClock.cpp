/*
 * Converts one raw kernel clock reading to whole microseconds.
 */
#include "RealClock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

uint64_t RealClock::NowUsec()
{
    timespec now {};
    ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    // Rounds down: 2 s and 1999 ns give 2000001.
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}
