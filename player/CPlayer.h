#pragma once

#include "Thread.h"

#include <QString>

#include <chrono>
#include <mutex>
#include <vector>

class CPlayThread;

// Plays a playlist ("|"-separated sound files) in the background, one file
// after another, each on a play thread of its own. A new playlist replaces
// the one that plays; entries that do not exist are skipped silently. A word
// of the voice library plays from the user's layer when it holds one.
//
// The user-interface thread and the finishing play threads both drive it, so
// every operation runs under one lock.
class CPlayer {
public:
    static constexpr std::chrono::milliseconds kLongestWaitAtExit { 2000 };

    CPlayer();
    // Lets the file that plays finish, for at most kLongestWaitAtExit, then
    // cuts it; plays nothing after it.
    ~CPlayer();

    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Returns as soon as the first existing entry's thread runs; the empty
    // playlist stops the player.
    void Play(const QString& playlist);
    void Stop();
    // For a playlist that is to start within a second or two: has the sound
    // service make ready for its first existing entry, unless something
    // plays. Returns at once.
    void Prepare(const QString& playlist);
    bool Playing() const;

private:
    bool PlayFirstEntry(const QString& playlist);
    static QString ExistingPath(const QString& entry);
    bool PlayFile(const QString& fileName);
    void PlayNext();
    void ThreadDone();
    void StopPlayback();

    bool FPlaying;
    QString FRemaining;
    CPlayThread* FThread;  // not owned: every play thread frees itself

    mutable std::mutex FLock;
    // Threads asked to stop that may still be finishing; the destructor
    // waits for them so that none reports back to a player that is gone.
    std::vector<TThread::WaitHandle> FStoppedThreads;
};
