#include "DateTime.h"
#include "SecondTicker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Catches what a tick throws, as the program's application object does, so
// the event loop goes on.
class CatchingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception&) {
            ++caught;
            return false;
        }
    }
    int caught = 0;
};

CatchingApplication& App()
{
    static int argc = 1;
    static char name[] = "second_ticker_test";
    static char* argv[] = {name, nullptr};
    static CatchingApplication* app = new CatchingApplication(argc, argv);
    return *app;
}

// The replaced clock: the system clock moved by an offset that the test
// changes, half a second out of phase with the system's seconds at first, so
// a ticker aligned to the wrong clock lands half a second off.
class ShiftedClock {
public:
    ShiftedClock()
    {
        DateTime::SetClock([this] { return DateTime::SystemNow() + FOffsetDays.load(); });
    }
    ~ShiftedClock() { DateTime::SetClock({}); }
    void Shift(double seconds) { FOffsetDays = FOffsetDays.load() + seconds / 86400.0; }

private:
    std::atomic<double> FOffsetDays{0.5 / 86400.0};
};

int MsecOfSecond(TDateTime value)
{
    return int(std::llround((value - std::floor(value)) * 86400000.0) % 1000);
}

struct TickRecord {
    int msecOfSecond;     // of the replaced clock
    qint64 elapsedMsec;   // real time since the ticker started
};

void RunEventLoopFor(int msec)
{
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

// A tick counts as aligned when it lands in the first quarter of a second of
// the replaced clock; a free-running timer lands anywhere.
constexpr int AlignedBelowMsec = 250;

} // namespace

// Would catch a delay computed off by one second, a negative delay, or a
// margin that lands the shot before the second.
TEST(SecondTickerDelay, UntilJustPastTheNextWholeSecond)
{
    const TDateTime day = DateTime::EncodeDate(2026, 12, 19);
    const struct {
        int hour, minute, second, msec;
        int expected;
    } cases[] = {
        {12, 0, 0, 0, 1002},
        {12, 0, 0, 1, 1001},
        {12, 0, 0, 500, 502},
        {12, 0, 59, 998, 4},
        {12, 0, 59, 999, 3},
        {23, 59, 59, 999, 3},
        {0, 0, 0, 0, 1002},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondTicker::MsecUntilNextSecond(day + DateTime::EncodeTime(c.hour, c.minute, c.second, c.msec)),
                  c.expected)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.msec;
}

// Would catch a ticker that counts a free-running period instead of
// re-arming from the replaced clock, that stalls or drifts after the clock
// jumps hours forward or back, or that hands on a stale reading.
TEST(SecondTicker, FiresNearWholeSecondsAndRealignsAfterClockSteps)
{
    App();
    ShiftedClock clock;
    SecondTicker ticker;
    QElapsedTimer elapsed;
    std::vector<TickRecord> ticks;
    QObject::connect(&ticker, &SecondTicker::Tick, [&](TDateTime now) {
        // The reading handed on is the shot's own, not one left from before.
        EXPECT_LT(std::fabs(DateTime::Now() - now) * 86400000.0, 50.0);
        ticks.push_back({MsecOfSecond(now), elapsed.elapsed()});
    });
    elapsed.start();
    ticker.Start();

    const auto runTicks = [&](size_t count) {
        const size_t target = ticks.size() + count;
        QElapsedTimer guard;
        guard.start();
        while (ticks.size() < target && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        ASSERT_EQ(ticks.size(), target);
    };
    const auto expectAligned = [&](size_t from, const char* phase) {
        for (size_t i = from; i < ticks.size(); ++i)
            EXPECT_LT(ticks[i].msecOfSecond, AlignedBelowMsec) << phase << ", tick " << i;
        for (size_t i = std::max<size_t>(from, 1); i < ticks.size(); ++i)
            EXPECT_LT(ticks[i].elapsedMsec - ticks[i - 1].elapsedMsec, 1500) << phase << ", tick " << i;
    };

    runTicks(4);
    expectAligned(0, "steady");

    // The shot already armed still lands at the old phase; the one after it
    // is aligned again.
    size_t stepAt = ticks.size();
    clock.Shift(3 * 3600 + 0.3);
    runTicks(4);
    expectAligned(stepAt + 1, "after a forward step");

    stepAt = ticks.size();
    clock.Shift(-(5 * 3600 + 0.6));
    runTicks(4);
    expectAligned(stepAt + 1, "after a backward step");
}

// Would catch a tick delivered again while the previous one is still running
// (a slot that spins a nested event loop), and a ticker that stops for good
// once a tick has thrown.
TEST(SecondTicker, NeverOverlapsAndSurvivesAFailingTick)
{
    CatchingApplication& app = App();
    const int caughtBefore = app.caught;
    SecondTicker ticker;
    int depth = 0;
    int deepest = 0;
    int count = 0;
    QObject::connect(&ticker, &SecondTicker::Tick, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        ++count;
        if (count == 1)
            RunEventLoopFor(2500);
        --depth;
        if (count == 2)
            throw std::runtime_error("tick failed");
    });
    ticker.Start();
    QElapsedTimer guard;
    guard.start();
    while (count < 4 && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    EXPECT_EQ(count, 4);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(app.caught - caughtBefore, 1);
    EXPECT_TRUE(ticker.IsActive());
}
