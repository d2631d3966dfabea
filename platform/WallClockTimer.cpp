#include "WallClockTimer.h"

#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>

namespace {

// Far enough never to come: a timer armed there still hears of clock steps.
constexpr qint64 NeverMsecs = 4102444800000LL; // 01.01.2100

} // namespace

WallClockTimer::WallClockTimer(QObject* parent)
    : QObject(parent)
{
    FTimerFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (FTimerFd >= 0) {
        FTimerNotifier = std::make_unique<QSocketNotifier>(FTimerFd, QSocketNotifier::Read);
        connect(FTimerNotifier.get(), &QSocketNotifier::activated, this, &WallClockTimer::onTimer);
        setDeadline(NeverMsecs * 1000000);
    }
    FFallback.setSingleShot(true);
    FFallback.setTimerType(Qt::PreciseTimer); // never early, as the kernel timer
    connect(&FFallback, &QTimer::timeout, this, [this] {
        FArmed = false;
        wake();
    });
    connect(&FZone, &ZoneWatcher::changed, this, &WallClockTimer::wake);
}

WallClockTimer::~WallClockTimer()
{
    FTimerNotifier.reset();
    if (FTimerFd >= 0)
        ::close(FTimerFd);
}

void WallClockTimer::armAfter(qint64 msecs)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FArmed = true;
    if (FTimerFd < 0) {
        FFallback.start(int(std::clamp<qint64>(msecs, 0, std::numeric_limits<int>::max())));
        return;
    }
    setDeadline((qint64(now.tv_sec) * 1000 + std::max<qint64>(msecs, 0)) * 1000000 + now.tv_nsec);
}

void WallClockTimer::disarm()
{
    FArmed = false;
    FFallback.stop();
    setDeadline(NeverMsecs * 1000000);
}

// Absolute on CLOCK_REALTIME, so that the deadline holds across a suspend;
// cancelled, and so reported, when the clock is set or the machine resumes.
void WallClockTimer::setDeadline(qint64 utcNsecs)
{
    if (FTimerFd < 0)
        return;
    itimerspec expiry{};
    // Zero would disarm the timer: an instant at or before 1970 fires at once.
    const qint64 nsecs = std::max<qint64>(utcNsecs, 1);
    expiry.it_value.tv_sec = time_t(nsecs / 1000000000);
    expiry.it_value.tv_nsec = long(nsecs % 1000000000);
    ::timerfd_settime(FTimerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr);
}

void WallClockTimer::onTimer()
{
    quint64 expirations = 0;
    const ssize_t got = ::read(FTimerFd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    // Expired, or cancelled by a step of the clock: in both the owner looks
    // again. A cancelled timer is disarmed; the owner arms it anew, and until
    // then it waits for the next step.
    if (got < 0)
        setDeadline(NeverMsecs * 1000000);
    FArmed = false;
    wake();
}

void WallClockTimer::wake()
{
    if (FWaking) {
        FWokenMeanwhile = true;
        return;
    }
    do {
        FWokenMeanwhile = false;
        const QScopedValueRollback<bool> waking(FWaking, true);
        emit woken();
    } while (FWokenMeanwhile);
}
