#pragma once

#include <chrono>
#include <functional>

// Until condition holds, at most longest: asks it again every few
// milliseconds and, where there is an application object, lets the calling
// thread's Qt events run in between (timers, queued signals, a child
// process's output). True when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds longest = std::chrono::seconds(5));
