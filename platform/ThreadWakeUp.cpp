/*
 * Turns a wake() from any thread into a handler call on the owner's thread: the write makes the
 * eventfd readable, the notifier reports it, and onReadable() drains it.
 */
#include "ThreadWakeUp.h"

#include <QSocketNotifier>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

ThreadWakeUp::ThreadWakeUp(std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , FHandler(std::move(handler))
    , FFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FFd < 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &ThreadWakeUp::onReadable);
}

ThreadWakeUp::~ThreadWakeUp()
{
    // The notifier goes first, so it never watches a closed descriptor.
    FNotifier.reset();
    if (FFd >= 0)
        ::close(FFd);
}

void ThreadWakeUp::wake()
{
    if (FFd < 0)
        return;
    const uint64_t one = 1;
    // A counter already at its limit has a wake-up pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(FFd, &one, sizeof one);
}

void ThreadWakeUp::onReadable()
{
    // One read takes the whole count and resets it to zero: three wakes make one call.
    uint64_t count = 0;
    if (::read(FFd, &count, sizeof count) != sizeof count)
        return;
    if (FHandler)
        FHandler();
}
