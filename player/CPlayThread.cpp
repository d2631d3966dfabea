#include "CPlayThread.h"

#include "SoundFileReader.h"
#include "SoundService.h"

#include <algorithm>

namespace {

std::chrono::milliseconds LengthOf(const QString& path)
{
    const SoundFileReader file(path);
    if (!file.isOpen() || file.rate() <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(file.frames() * 1000 / file.rate());
}

} // namespace

CPlayThread::CPlayThread(bool createSuspended, TJob job, const TEntryLookup& lookup, const TPlayback& playback,
                         const TPlayProgress& from)
    : TThread(createSuspended)
    , FJob(job)
    , FLookup(lookup)
    , FPlayback(playback)
    , FFrom(from)
{
    SetFreeOnTerminate(true);
    AfterConstruction();
}

CPlayThread::~CPlayThread() = default;

bool CPlayThread::Spoken(qsizetype index, const TPlayProgress& progress) const
{
    return !progress.WordsAsFiles && index < FPlayback.Words.size() && !FPlayback.Words[index].isEmpty();
}

QString CPlayThread::Lookup(qsizetype index, const TPlayProgress& progress) const
{
    const qsizetype found = index - progress.FoundFrom;
    if (found >= 0 && found < progress.Found.size())
        return progress.Found[found];
    try {
        return FLookup(FPlayback.Entries[index]);
    } catch (...) {
        // An entry that cannot be looked up is skipped like a missing one.
        return QString();
    }
}

// Leaves index at the entry whose file it returns, at an entry to be spoken,
// or past the end.
QString CPlayThread::FindFile(qsizetype& index, const TPlayProgress& progress)
{
    for (; index < FPlayback.Entries.size() && !Terminated() && !Spoken(index, progress); ++index) {
        const QString path = Lookup(index, progress);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void CPlayThread::Execute()
{
    if (FJob == TJob::Prepare) {
        MakeReady();
        return;
    }
    if (FJob == TJob::Check) {
        bool answers = false;
        try {
            answers = CurrentSpeechService().answers();
        } catch (...) {
        }
        if (FOnSpeech && !Terminated())
            FOnSpeech(answers);
        return;
    }
    TPlayProgress progress = FFrom;
    if (Spoken(progress.Next, progress)) {
        Speak(progress);
        return;
    }
    qsizetype index = progress.Next;
    const QString path = FindFile(index, progress);
    // A thread stopped before it got to play has nothing to cut off; playing
    // now would sound over the playlist that replaced it.
    if (Terminated())
        return;
    if (!path.isEmpty()) {
        if (progress.Turn == TPlayProgress::TTurn::NotAsked)
            progress.Turn =
                TakeTurn(index, path, progress) ? TPlayProgress::TTurn::Held : TPlayProgress::TTurn::Refused;
        if (Terminated())
            return;
        try {
            CurrentSoundService().playFileUnlessStopped(path, StopRequest());
        } catch (...) {
            // Ended like a file that cannot be played: the playlist goes on, and
            // the thread reports back before it frees itself, so the player never
            // keeps a pointer to a thread that is gone.
        }
        ++index;
    }
    if (index >= FPlayback.Entries.size())
        EndTurn(progress);
    progress.Next = index;
    Report(progress);
}

void CPlayThread::Speak(TPlayProgress progress)
{
    qsizetype end = progress.Next;
    QStringList words;
    while (end < FPlayback.Entries.size() && Spoken(end, progress))
        words << FPlayback.Words[end++];
    // The turn would hold these words back too.
    EndTurn(progress);
    if (Terminated())
        return;
    SpeechService::Outcome outcome = SpeechService::Outcome::Unavailable;
    try {
        outcome = CurrentSpeechService().speak(words.join(QLatin1Char(' ')), FPlayback.Urgency, StopRequest());
    } catch (...) {
    }
    if (Terminated())
        return;
    const bool answered = outcome != SpeechService::Outcome::Unavailable;
    if (FOnSpeech) {
        try {
            FOnSpeech(answered);
        } catch (...) {
        }
    }
    // Never silence: what the service could not say, the recordings say.
    if (answered)
        progress.Next = end;
    else
        progress.WordsAsFiles = true;
    Report(progress);
}

// The others are held back for as long as the files up to the next words
// (or the end) play, so that none of them speaks over the clock.
bool CPlayThread::TakeTurn(qsizetype index, const QString& path, TPlayProgress& progress)
{
    const auto length = [&] {
        progress.FoundFrom = index + 1;
        progress.Found.clear();
        std::chrono::milliseconds total = TurnMargin + LengthOf(path);
        for (qsizetype entry = index + 1; entry < FPlayback.Entries.size() && !Spoken(entry, progress); ++entry) {
            progress.Found << Lookup(entry, progress);
            total += LengthOf(progress.Found.back());
        }
        return total;
    };
    try {
        return CurrentSpeechService().takeTurn(length, FPlayback.Urgency, StopRequest())
               == SpeechService::Outcome::Done;
    } catch (...) {
        return false;
    }
}

void CPlayThread::EndTurn(TPlayProgress& progress)
{
    const bool held = progress.Turn == TPlayProgress::TTurn::Held;
    progress.Turn = TPlayProgress::TTurn::NotAsked;
    if (!held)
        return;
    try {
        // What the sound service has queued is heard first.
        CurrentSoundService().waitUntilPlayed(StopRequest());
        // A stop's purge has ended the turn already.
        if (!Terminated())
            CurrentSpeechService().endTurn();
    } catch (...) {
    }
}

void CPlayThread::MakeReady()
{
    const bool anyWords = std::any_of(FPlayback.Words.begin(), FPlayback.Words.end(),
                                      [](const QString& words) { return !words.isEmpty(); });
    qsizetype index = FFrom.Next;
    const QString path = FindFile(index, FFrom);
    if (Terminated())
        return;
    try {
        // The speech service is started only for a voice that speaks through it.
        CurrentSpeechService().prepare(anyWords);
        if (!path.isEmpty()) {
            FAfter.WaitFor();
            CurrentSoundService().prepare(path);
        }
    } catch (...) {
        // Only a head start is lost: the playlist still plays when asked.
    }
}

void CPlayThread::Report(const TPlayProgress& progress)
{
    if (Terminated() || !FOnDone)
        return;
    try {
        FOnDone(progress);
    } catch (...) {
        // A failed step of the playlist has nobody to tell; the player stays as it is.
    }
}
