#pragma once

#include "Thread.h"

#include <QString>

class CPlayer;

// A member function of the player with its object: what a play thread
// calls when its file has played.
struct TPlayerNotifyEvent {
    CPlayer* Object = nullptr;
    void (CPlayer::*Method)() = nullptr;

    explicit operator bool() const { return Object && Method; }
    void operator()() const { (Object->*Method)(); }
};

// Plays one file with one synchronous call of the sound service, then, unless
// it was asked to stop, reports back. Frees itself when its body returns.
class CPlayThread : public TThread {
public:
    CPlayThread(bool createSuspended, const QString& fileName);
    ~CPlayThread() override;

    // Set while the thread is still suspended.
    void SetOnDone(TPlayerNotifyEvent onDone) { FOnDone = onDone; }

protected:
    void Execute() override;

private:
    TPlayerNotifyEvent FOnDone;
    QString FFileName;
};
