// The wake-up of one thread from others: catches a handler run on the
// waking thread, a wake-up that is lost, and one handler call per wake-up
// where they pile up before the thread gets to them.
#include "ThreadWakeUp.h"
#include "WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ThreadWakeUpTest, WakesItsOwnThreadOnceForTheWakeUpsBeforeIt)
{
    int argc = 1;
    char name[] = "ThreadWakeUpTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const std::thread::id owner = std::this_thread::get_id();
    int calls = 0;
    bool onOwner = true;
    ThreadWakeUp wakeUp([&] {
        ++calls;
        onOwner = onOwner && std::this_thread::get_id() == owner;
    });
    std::vector<std::thread> wakers;
    for (int n = 0; n < 4; ++n)
        wakers.emplace_back([&] { wakeUp.wake(); });
    for (std::thread& waker : wakers)
        waker.join();
    EXPECT_TRUE(WaitUntil([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onOwner);
    std::thread([&] { wakeUp.wake(); }).join();
    EXPECT_TRUE(WaitUntil([&] { return calls == 2; }));
}
