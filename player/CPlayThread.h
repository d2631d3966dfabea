#pragma once

#include "Thread.h"

#include <QString>
#include <QStringList>

#include <functional>

class CPlayer;

// Turns a playlist entry into the file to open; empty when there is none.
using TEntryLookup = std::function<QString(const QString& entry)>;

// A member function of the player with its object: what a play thread
// calls when its file has played, with the index of the entry after it.
struct TPlayerNotifyEvent {
    CPlayer* Object = nullptr;
    void (CPlayer::*Method)(qsizetype next) = nullptr;

    explicit operator bool() const { return Object && Method; }
    void operator()(qsizetype next) const { (Object->*Method)(next); }
};

// Looks up the entries of a playlist from the given one on, on its own
// thread (a lookup may wait on a slow mount), until one is a file; then
// either plays it with one synchronous call of the sound service and,
// unless asked to stop, reports back, or only has the service make ready
// for it. Frees itself when its body returns.
class CPlayThread : public TThread {
public:
    enum class TJob { Play, Prepare };

    CPlayThread(bool createSuspended, TJob job, const TEntryLookup& lookup, const QStringList& entries,
                qsizetype first);
    ~CPlayThread() override;

    // Set while the thread is still suspended.
    void SetOnDone(TPlayerNotifyEvent onDone) { FOnDone = onDone; }
    // A thread that makes ready waits for the one asked before it, so that
    // the service hears the requests in their order and the last one wins.
    void SetAfter(const TThread::WaitHandle& previous) { FAfter = previous; }

protected:
    void Execute() override;

private:
    QString FindFile(qsizetype& index);

    TPlayerNotifyEvent FOnDone;
    TThread::WaitHandle FAfter;
    TJob FJob;
    TEntryLookup FLookup;
    QStringList FEntries;
    qsizetype FFirst;
};
