#pragma once

#include "SpeechService.h"
#include "Thread.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class CPlayer;

// Turns a playlist entry into the file to open; empty when there is none.
using TEntryLookup = std::function<QString(const QString& entry)>;

// What a playlist is played as.
struct TPlayback {
    QStringList Entries;
    // What each entry says, for the speech service to say it in the
    // listener's voice; empty for an entry that is a sound of its own (a
    // chime, the user's file). No words at all: every entry is played.
    QStringList Words;
    SpeechService::Urgency Urgency = SpeechService::Urgency::Announcement;
};

// Where a playlist stands between two play threads.
struct TPlayProgress {
    qsizetype Next = 0;
    // The speech service did not answer: the words' own files play instead.
    bool WordsAsFiles = false;
    // Whether the speech service holds the others back while the files up
    // to the next words play: asked once for them.
    enum class TTurn { NotAsked, Held, Refused } Turn = TTurn::NotAsked;
    // Files that the thread that took the turn looked up, for the entries
    // from FoundFrom on: each entry is looked up once.
    QStringList Found;
    qsizetype FoundFrom = 0;
};

// A member function of the player with its object: what a play thread
// calls when its entries have played, with where the playlist goes on.
struct TPlayerNotifyEvent {
    CPlayer* Object = nullptr;
    void (CPlayer::*Method)(const TPlayProgress& progress) = nullptr;

    explicit operator bool() const { return Object && Method; }
    void operator()(const TPlayProgress& progress) const { (Object->*Method)(progress); }
};

// What a play thread calls when the speech service has answered, or not.
struct TSpeechNotifyEvent {
    CPlayer* Object = nullptr;
    void (CPlayer::*Method)(bool answered) = nullptr;

    explicit operator bool() const { return Object && Method; }
    void operator()(bool answered) const { (Object->*Method)(answered); }
};

// Plays one step of a playlist on its own thread: the words of the entries
// from the given one on, as one message of the speech service, or else the
// first entry from there on that the lookup finds a file for (a lookup may
// wait on a slow mount), with one synchronous call of the sound service,
// once the speech service has given it a turn; then, unless asked to stop,
// reports back. Or it only has the services make ready for the playlist, or
// asks the speech service whether it answers.
// Frees itself when its body returns.
class CPlayThread : public TThread {
public:
    enum class TJob { Play, Prepare, Check };

    // A turn outlasts the files' own length by this much: the sound service's queue.
    static constexpr std::chrono::milliseconds TurnMargin{300};

    CPlayThread(bool createSuspended, TJob job, const TEntryLookup& lookup, const TPlayback& playback,
                const TPlayProgress& from);
    ~CPlayThread() override;

    // Set while the thread is still suspended.
    void SetOnDone(TPlayerNotifyEvent onDone) { FOnDone = onDone; }
    void SetOnSpeech(TSpeechNotifyEvent onSpeech) { FOnSpeech = onSpeech; }
    // A thread that makes ready waits for the one asked before it, so that
    // the service hears the requests in their order and the last one wins.
    void SetAfter(const TThread::WaitHandle& previous) { FAfter = previous; }

protected:
    void Execute() override;

private:
    bool Spoken(qsizetype index, const TPlayProgress& progress) const;
    QString Lookup(qsizetype index, const TPlayProgress& progress) const;
    QString FindFile(qsizetype& index, const TPlayProgress& progress);
    void Speak(TPlayProgress progress);
    bool TakeTurn(qsizetype index, const QString& path, TPlayProgress& progress);
    void EndTurn(TPlayProgress& progress);
    void MakeReady();
    void Report(const TPlayProgress& progress);

    TPlayerNotifyEvent FOnDone;
    TSpeechNotifyEvent FOnSpeech;
    TThread::WaitHandle FAfter;
    TJob FJob;
    TEntryLookup FLookup;
    TPlayback FPlayback;
    TPlayProgress FFrom;
};
