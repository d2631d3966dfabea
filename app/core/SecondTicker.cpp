#include "SecondTicker.h"

#include <cmath>

namespace {

// Lands the shot just past the second, never just before it: a timer may
// fire a fraction of a millisecond early.
constexpr int kMarginMsec = 2;

class TickGuard {
public:
    explicit TickGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TickGuard() { FFlag = false; }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace

SecondTicker::SecondTicker(QObject* parent)
    : QObject(parent)
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &SecondTicker::OnTimeout);
}

void SecondTicker::Start()
{
    Arm(DateTime::Now());
}

int SecondTicker::MsecUntilNextSecond(TDateTime now)
{
    const double msecOfDay = (now - std::floor(now)) * double(DateTime::MSecsPerDay);
    const int msecOfSecond = int(std::llround(msecOfDay) % 1000);
    return 1000 - msecOfSecond + kMarginMsec;
}

void SecondTicker::Arm(TDateTime now)
{
    FTimer.start(MsecUntilNextSecond(now));
}

void SecondTicker::OnTimeout()
{
    const TDateTime now = DateTime::Now();
    // Re-armed first, so that a tick ending in an exception keeps the clock going.
    Arm(now);
    if (FInTick)
        return;
    TickGuard guard(FInTick);
    emit Tick(now);
}
