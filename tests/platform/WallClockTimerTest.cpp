#include "WallClockTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "wall_clock_timer_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Arms the timer, then runs the event loop for the time given: the
// milliseconds from arming at which the timer woke.
std::vector<qint64> WakesWithin(WallClockTimer& timer, const std::function<void()>& arm, int msecs)
{
    std::vector<qint64> wakes;
    QElapsedTimer clock;
    clock.start();
    arm();
    const QMetaObject::Connection connection =
        QObject::connect(&timer, &WallClockTimer::woken, [&] { wakes.push_back(clock.elapsed()); });
    while (clock.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QObject::disconnect(connection);
    return wakes;
}

// Sets the wall clock to the time it shows: a step back by the microsecond
// between reading and setting, which the kernel reports all the same to the
// timers cancelled on a set. The error, or 0.
int SetTheClockToItself()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return ::clock_settime(CLOCK_REALTIME, &now) == 0 ? 0 : errno;
}

} // namespace

// Catches a timer that fires early, twice, not at all, keeps an instant it
// was re-armed away from, or wakes once it is disarmed.
TEST(WallClockTimer, FiresOnceWhenArmedAndNeverWhenDisarmed)
{
    App();
    WallClockTimer timer;
    EXPECT_FALSE(timer.isArmed());

    std::vector<qint64> wakes = WakesWithin(
        timer,
        [&] {
            timer.armAfter(150);
            EXPECT_TRUE(timer.isArmed());
        },
        400);
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_GE(wakes[0], 150);
    EXPECT_LT(wakes[0], 300);
    EXPECT_FALSE(timer.isArmed());

    wakes = WakesWithin(
        timer, [&] { timer.armAfter(0); }, 100);
    ASSERT_EQ(wakes.size(), 1u) << "at once, from the event loop";
    EXPECT_LT(wakes[0], 50);

    wakes = WakesWithin(
        timer,
        [&] {
            timer.armAfter(50);
            timer.armAfter(250);
        },
        400);
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_GE(wakes[0], 250) << "re-arming replaces the instant";

    EXPECT_TRUE(WakesWithin(
                    timer,
                    [&] {
                        timer.armAfter(50);
                        timer.disarm();
                    },
                    200)
                    .empty());
}

// A slot that opens a message box runs a nested event loop: catches a timer
// that re-enters it from there, and one that loses the wake-up that fell
// meanwhile, which would stop the clock.
TEST(WallClockTimer, ANestedEventLoopIsNotReEntered)
{
    App();
    WallClockTimer timer;
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    QObject::connect(&timer, &WallClockTimer::woken, [&] {
        ++calls;
        deepest = std::max(deepest, ++depth);
        if (calls == 1) {
            timer.armAfter(30);
            QElapsedTimer box;
            box.start();
            while (box.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        --depth;
    });
    WakesWithin(
        timer, [&] { timer.armAfter(0); }, 400);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(deepest, 1);
}

// Catches a clock that goes silent for good when the kernel gives it no timer
// (a process out of descriptors at start).
TEST(WallClockTimer, StillFiresWithoutAKernelTimer)
{
    App();
    rlimit limits{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
    const int probe = ::dup(0);
    ASSERT_GE(probe, 0);
    ::close(probe);
    // No descriptor left above the ones already open.
    rlimit none = limits;
    none.rlim_cur = rlim_t(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    auto timer = std::make_unique<WallClockTimer>();
    ::setrlimit(RLIMIT_NOFILE, &limits);

    std::vector<qint64> wakes = WakesWithin(
        *timer, [&] { timer->armAfter(100); }, 300);
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_GE(wakes[0], 100);
    wakes = WakesWithin(
        *timer,
        [&] {
            timer->armAfter(100);
            timer->disarm();
        },
        250);
    EXPECT_TRUE(wakes.empty());
}

// Catches a timer that sleeps through a step of the wall clock (not cancelled
// on a set, or a cancelled read taken for "not yet"), that keeps waking after
// one, or that no longer hears of steps once disarmed.
TEST(WallClockTimer, WakesAtOnceWhenTheClockIsSet)
{
    App();
    WallClockTimer timer;
    int error = 0;
    std::vector<qint64> wakes = WakesWithin(
        timer,
        [&] {
            timer.armAfter(10 * 60 * 1000);
            error = SetTheClockToItself();
        },
        1000);
    if (error == EPERM)
        GTEST_SKIP() << "no right to set the clock";
    ASSERT_EQ(error, 0) << std::strerror(error);
    ASSERT_EQ(wakes.size(), 1u) << "once, and not ten minutes on";
    EXPECT_LT(wakes[0], 500);
    EXPECT_FALSE(timer.isArmed());

    wakes = WakesWithin(
        timer,
        [&] {
            timer.disarm();
            EXPECT_EQ(SetTheClockToItself(), 0);
        },
        1000);
    EXPECT_EQ(wakes.size(), 1u) << "disarmed, it still hears of a step";
}
