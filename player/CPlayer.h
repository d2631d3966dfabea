#pragma once

#include "CPlayThread.h"
#include "Thread.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <vector>

// Plays a playlist ("|"-separated entries) in the background, one file after
// another, each on a play thread of its own. A new playlist replaces the one
// that plays; entries that the lookup finds no file for are skipped silently.
// The lookup runs on the play threads, never on the caller's: by default the
// voice library's, so that a word plays from the user's layer when it holds one.
//
// The user-interface thread and the finishing play threads both drive it, so
// every operation runs under one lock.
class CPlayer {
public:
    static constexpr std::chrono::milliseconds kLongestWaitAtExit { 2000 };

    CPlayer();
    explicit CPlayer(TEntryLookup lookup);
    // Lets the file that plays finish, for at most kLongestWaitAtExit, then
    // cuts it; plays nothing after it.
    ~CPlayer();

    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Returns at once; the empty playlist stops the player. Playing() holds
    // from here until the last entry has played or been skipped.
    void Play(const QString& playlist);
    void Stop();
    // For a playlist that is to start within a second or two: has the sound
    // service make ready for its first existing entry, unless something
    // plays. Returns at once.
    void Prepare(const QString& playlist);
    bool Playing() const;

private:
    void StartThread(CPlayThread::TJob job, const QStringList& entries, qsizetype first);
    void ThreadDone(qsizetype next);
    void StopPlayback();
    void KeepHandle(const TThread& thread);

    const TEntryLookup FLookup;
    bool FPlaying;
    QStringList FEntries;
    CPlayThread* FThread;  // not owned: every play thread frees itself

    mutable std::mutex FLock;
    // Threads asked to stop, and those that make ready, which may still be
    // running; the destructor waits for them so that none reports back to a
    // player that is gone.
    std::vector<TThread::WaitHandle> FOtherThreads;
    TThread::WaitHandle FLastPrepare;
};
