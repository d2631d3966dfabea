/*
 * Polls the condition on the calling thread against a steady-clock deadline, handling Qt events
 * and sleeping between the checks.
 */
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds longest)
{
    constexpr std::chrono::milliseconds interval{5};
    const auto deadline = std::chrono::steady_clock::now() + longest;
    for (;;) {
        // Asked before the clock is looked at, so even a longest of zero gets one check.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(interval.count()));
        std::this_thread::sleep_for(interval);
    }
}
