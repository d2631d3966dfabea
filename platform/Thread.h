#pragma once

#include <atomic>
#include <chrono>
#include <memory>

// A thread object: created suspended or running, asked to stop through a
// flag that Execute() reads, and, when FreeOnTerminate is set, deleted on its
// own thread as soon as Execute() returns. An exception that escapes
// Execute() ends the thread quietly.
//
// C++ has no hook after the most derived constructor, so the body cannot be
// started from this constructor; the most derived class calls
// AfterConstruction() last in its constructor, which starts a thread that
// was not created suspended.
class TThread {
public:
    // Outlives the thread object, so a thread that frees itself can still be
    // waited for: take the handle while the object is known to be alive.
    class WaitHandle {
    public:
        WaitHandle() = default;
        // Returns once Execute() has returned and, for a thread that frees
        // itself, once the object has been deleted. Never call it on the
        // thread itself.
        void WaitFor() const;
        // As WaitFor(), for at most timeout; false when the thread has not finished by then.
        bool WaitFor(std::chrono::milliseconds timeout) const;
        bool Finished() const;
        explicit operator bool() const { return static_cast<bool>(FState); }

    private:
        friend class TThread;
        struct State;
        explicit WaitHandle(std::shared_ptr<State> state) : FState(std::move(state)) {}
        std::shared_ptr<State> FState;
    };

    explicit TThread(bool createSuspended);
    virtual ~TThread();  // a thread that still runs is asked to stop and waited for

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();     // starts a suspended thread; does nothing once it runs
    void Terminate();  // sets the stop request; the body decides when to look
    bool Terminated() const { return FTerminated.load(); }
    const std::atomic<bool>& StopRequest() const { return FTerminated; }
    void WaitFor() const;  // returns at once for a thread that was never resumed
    // For a thread that frees itself, take it before the thread can end:
    // before Resume() or Terminate().
    WaitHandle Handle() const { return WaitHandle(FState); }

    bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
    void SetFreeOnTerminate(bool free) { FFreeOnTerminate.store(free); }

    // The thread object whose body runs on the calling thread, or none.
    static TThread* CurrentThread();

protected:
    void AfterConstruction();
    virtual void Execute() = 0;

private:
    static void Run(TThread* thread, std::shared_ptr<WaitHandle::State> state);

    std::shared_ptr<WaitHandle::State> FState;
    const bool FCreateSuspended;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFreeOnTerminate{false};
};
