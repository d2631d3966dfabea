#include "Thread.h"

#include "Exception.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

struct TThread::WaitHandle::State {
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;

    void Finish()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        changed.notify_all();
    }
};

namespace {
thread_local TThread* currentThread = nullptr;
}

void TThread::WaitHandle::WaitFor() const
{
    if (!FState)
        return;
    std::unique_lock<std::mutex> guard(FState->lock);
    FState->changed.wait(guard, [this] { return FState->finished; });
}

bool TThread::WaitHandle::WaitFor(std::chrono::milliseconds timeout) const
{
    if (!FState)
        return true;
    std::unique_lock<std::mutex> guard(FState->lock);
    return FState->changed.wait_for(guard, timeout, [this] { return FState->finished; });
}

bool TThread::WaitHandle::Finished() const
{
    if (!FState)
        return true;
    std::lock_guard<std::mutex> guard(FState->lock);
    return FState->finished;
}

// No priority: ordinary Linux threads share one scheduling class, and a
// raised nice value cannot be lowered again without privileges, so a
// priority would only ever make threads slower.
TThread::TThread(bool createSuspended)
    : FState(std::make_shared<WaitHandle::State>()), FCreateSuspended(createSuspended)
{
}

void TThread::AfterConstruction()
{
    if (!FCreateSuspended)
        Resume();
}

TThread::~TThread()
{
    if (!FStarted.load()) {
        // Never ran: whoever holds a handle must not wait for ever.
        FState->Finish();
        return;
    }
    if (currentThread != this) {
        Terminate();
        WaitHandle(FState).WaitFor();
    }
}

void TThread::Resume()
{
    if (FStarted.exchange(true))
        return;
    try {
        std::thread(&TThread::Run, this, FState).detach();
    } catch (const std::system_error& error) {
        FStarted.store(false);
        throw Exception(QStringLiteral("Ошибка создания потока: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

void TThread::WaitFor() const
{
    if (FStarted.load())
        Handle().WaitFor();
}

void TThread::Terminate()
{
    FTerminated.store(true);
}

TThread* TThread::CurrentThread()
{
    return currentThread;
}

void TThread::Run(TThread* thread, std::shared_ptr<WaitHandle::State> state)
{
    currentThread = thread;
    try {
        thread->Execute();
    } catch (...) {
        // Nobody is there to receive it; the thread just ends.
    }
    if (thread->FreeOnTerminate())
        delete thread;
    currentThread = nullptr;
    // Signalled last, so a waiter knows the object is already gone.
    state->Finish();
}
