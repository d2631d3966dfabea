#pragma once

#include <cstdint>

// Microseconds of the system's monotonic clock, read through the system call
// itself. Libraries preloaded to run the program on a fast or shifted clock
// (libfaketime, with which the schedule is tried at high rates) change every
// clock the C library hands out; waits on another process, which runs on real
// time, must still be measured in real time or they end before it can answer.
namespace RealClock {
uint64_t NowUsec();
}
