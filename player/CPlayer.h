#pragma once

#include "CPlayThread.h"
#include "Thread.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// Plays a playlist ("|"-separated entries) in the background, one file after
// another, each on a play thread of its own. A new playlist replaces the one
// that plays; entries that the lookup finds no file for are skipped silently.
// The lookup runs on the play threads, never on the caller's: by default the
// voice library's, so that a word plays from the user's layer when it holds one.
//
// Given the words of its entries, a playlist is said in the listener's own
// voice by the speech service instead: each run of entries with words as one
// message, the other entries played as files in their place. Where the
// service does not answer, the files of the words play. Files play in turns
// that the speech service gives, so that they never sound over a screen
// reader.
//
// The user-interface thread and the finishing play threads both drive it, so
// every operation runs under one lock.
class CPlayer {
public:
    static constexpr std::chrono::milliseconds LongestWaitAtExit { 2000 };

    CPlayer();
    explicit CPlayer(TEntryLookup lookup);
    // Lets the file that plays finish, for at most LongestWaitAtExit, then
    // cuts it; plays nothing after it.
    ~CPlayer();

    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Returns at once; the empty playlist stops the player. Playing() holds
    // from here until the last entry has played or been skipped. words: what
    // each entry says (see TPlayback), or none.
    void Play(const QString& playlist, const QStringList& words = QStringList(),
              SpeechService::Urgency urgency = SpeechService::Urgency::Announcement);
    void Stop();
    // For a playlist that is to start within a second or two: has the sound
    // and speech services make ready for its first entry, unless something
    // plays. Returns at once.
    void Prepare(const QString& playlist, const QStringList& words = QStringList());
    // Asks the speech service whether it answers (starting it where it does
    // not run), and tells the speech listener. Returns at once.
    void CheckSpeech();
    bool Playing() const;

    // Called on a play thread each time the speech service was asked to say
    // words or whether it answers: false when it did not answer (and the
    // words went to the recordings). Set before the first Play.
    void SetSpeechListener(std::function<void(bool answered)> listener) { FSpeechListener = std::move(listener); }

private:
    void StartThread(CPlayThread::TJob job, const TPlayback& playback, const TPlayProgress& from);
    void ThreadDone(const TPlayProgress& progress);
    void SpeechAnswered(bool answered);
    void StopPlayback();
    void KeepHandle(const TThread& thread);

    const TEntryLookup FLookup;
    bool FPlaying;
    TPlayback FPlayback;
    CPlayThread* FThread;  // not owned: every play thread frees itself

    mutable std::mutex FLock;
    // Threads asked to stop, and those that make ready, which may still be
    // running; the destructor waits for them so that none reports back to a
    // player that is gone.
    std::vector<TThread::WaitHandle> FOtherThreads;
    TThread::WaitHandle FLastPrepare;

    std::function<void(bool)> FSpeechListener;
};
