#include "Thread.h"

#include "Exception.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Observations {
    std::atomic<bool> ran{false};
    std::atomic<bool> sawTerminated{false};
    std::atomic<bool> destroyed{false};
    std::atomic<TThread*> current{nullptr};
    std::atomic<bool> destroyedOnItsThread{false};
};

class ProbeThread : public TThread {
public:
    enum class Body { Once, UntilTerminated, Throw };

    ProbeThread(bool createSuspended, Observations& seen, Body body, bool freeOnTerminate)
        : TThread(createSuspended), FSeen(seen), FBody(body)
    {
        SetFreeOnTerminate(freeOnTerminate);
        AfterConstruction();
    }

    ~ProbeThread() override
    {
        // Our members are gone before the base waits, so wait here.
        if (!FreeOnTerminate()) {
            Terminate();
            WaitFor();
        }
        FSeen.destroyedOnItsThread = TThread::CurrentThread() == this;
        FSeen.destroyed = true;
    }

protected:
    void Execute() override
    {
        FSeen.current = TThread::CurrentThread();
        FSeen.ran = true;
        if (FBody == Body::Throw)
            throw Exception(QStringLiteral("escapes the body"));
        while (FBody == Body::UntilTerminated && !Terminated())
            std::this_thread::sleep_for(1ms);
        FSeen.sawTerminated = Terminated();
    }

private:
    Observations& FSeen;
    Body FBody;
};

// Would catch a suspended thread that runs before Resume, or a thread
// created running that never starts.
TEST(ThreadTest, RunsOnlyOnceResumedUnlessCreatedRunning)
{
    Observations suspended;
    ProbeThread thread(true, suspended, ProbeThread::Body::Once, false);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(suspended.ran);
    thread.Resume();
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(suspended.ran);
    EXPECT_EQ(suspended.current.load(), &thread);

    Observations running;
    ProbeThread started(false, running, ProbeThread::Body::Once, false);
    started.WaitFor();
    EXPECT_TRUE(running.ran);
    EXPECT_EQ(TThread::CurrentThread(), nullptr);
}

// Would catch a stop request that the body never sees, or one that it sees
// before anybody made it.
TEST(ThreadTest, TerminateSetsTheFlagTheBodyReads)
{
    Observations seen;
    ProbeThread thread(false, seen, ProbeThread::Body::UntilTerminated, false);
    ASSERT_TRUE(WaitUntil([&] { return seen.ran.load(); }));
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(thread.Handle().Finished()) << "the body ended unasked";
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(seen.sawTerminated);
}

// Would catch a self-freeing thread that leaks, is freed on another thread,
// or whose handle stops being usable once the object is gone.
TEST(ThreadTest, FreesItselfAndCanStillBeWaitedFor)
{
    Observations seen;
    auto* thread = new ProbeThread(true, seen, ProbeThread::Body::UntilTerminated, true);
    const TThread::WaitHandle handle = thread->Handle();
    thread->Resume();
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(handle.Finished());
    thread->Terminate();
    handle.WaitFor();
    EXPECT_TRUE(handle.Finished());
    EXPECT_TRUE(seen.destroyed);
    EXPECT_TRUE(seen.destroyedOnItsThread);
}

// Would catch an exception in the body taking the process down, or leaving
// waiters blocked.
TEST(ThreadTest, ExceptionInTheBodyEndsTheThreadQuietly)
{
    Observations seen;
    auto* thread = new ProbeThread(true, seen, ProbeThread::Body::Throw, true);
    const TThread::WaitHandle handle = thread->Handle();
    thread->Resume();
    handle.WaitFor();
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.destroyed);
}

// Would catch a waiter blocked for ever on a thread that was never started.
TEST(ThreadTest, ThreadNeverResumedReleasesItsWaiters)
{
    Observations seen;
    auto* thread = new ProbeThread(true, seen, ProbeThread::Body::Once, true);
    const TThread::WaitHandle handle = thread->Handle();
    delete thread;
    handle.WaitFor();
    EXPECT_FALSE(seen.ran);
}

} // namespace
