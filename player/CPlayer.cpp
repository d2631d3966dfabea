#include "CPlayer.h"

#include "SoundService.h"
#include "SpeechService.h"
#include "VoiceLayers.h"

#include <algorithm>

namespace {

QStringList Entries(const QString& playlist)
{
    return playlist.split(QLatin1Char('|'));
}

} // namespace

CPlayer::CPlayer()
    : CPlayer([](const QString& entry) { return CurrentVoiceLayers().PlayableFile(entry); })
{
}

CPlayer::CPlayer(TEntryLookup lookup)
    : FLookup(std::move(lookup))
    , FPlaying(false)
    , FThread(nullptr)
{
}

CPlayer::~CPlayer()
{
    TThread::WaitHandle current;
    std::vector<TThread::WaitHandle> others;
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FThread) {
            // No purge yet: the file that plays is heard to its end.
            current = FThread->Handle();
            FThread->Terminate();
            FThread = nullptr;
            FPlaying = false;
        }
        others.swap(FOtherThreads);
    }
    // Waited for without the lock: a thread that has just ended its file may
    // be about to take it for its completion report.
    try {
        // A word ends in a fraction of a second; a user's alarm song of three
        // minutes must not hold the exit that long, so it is cut after a while.
        if (!current.WaitFor(LongestWaitAtExit)) {
            CurrentSoundService().purge();
            CurrentSpeechService().purge();
            current.WaitFor();
        }
        for (const TThread::WaitHandle& thread : others)
            thread.WaitFor();
    } catch (...) {
    }
}

void CPlayer::Play(const QString& playlist, const QStringList& words, SpeechService::Urgency urgency)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FPlaying || playlist.isEmpty())
        StopPlayback();
    if (playlist.isEmpty())
        return;
    FPlayback = {Entries(playlist), words, urgency};
    StartThread(CPlayThread::TJob::Play, FPlayback, TPlayProgress());
}

void CPlayer::Stop()
{
    std::lock_guard<std::mutex> guard(FLock);
    StopPlayback();
}

void CPlayer::Prepare(const QString& playlist, const QStringList& words)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FPlaying || playlist.isEmpty())
        return;
    StartThread(CPlayThread::TJob::Prepare, {Entries(playlist), words, SpeechService::Urgency::Announcement},
                TPlayProgress());
}

void CPlayer::CheckSpeech()
{
    std::lock_guard<std::mutex> guard(FLock);
    StartThread(CPlayThread::TJob::Check, TPlayback(), TPlayProgress());
}

bool CPlayer::Playing() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPlaying;
}

void CPlayer::StartThread(CPlayThread::TJob job, const TPlayback& playback, const TPlayProgress& from)
{
    auto* thread = new CPlayThread(true, job, FLookup, playback, from);
    thread->SetOnSpeech({this, &CPlayer::SpeechAnswered});
    if (job == CPlayThread::TJob::Play) {
        thread->SetOnDone({this, &CPlayer::ThreadDone});
        FThread = thread;
        FPlaying = true;
    } else {
        if (job == CPlayThread::TJob::Prepare) {
            thread->SetAfter(FLastPrepare);
            FLastPrepare = thread->Handle();
        }
        KeepHandle(*thread);
    }
    try {
        thread->Resume();
    } catch (...) {
        if (job == CPlayThread::TJob::Play) {
            FThread = nullptr;
            FPlaying = false;
        } else {
            FOtherThreads.pop_back();
        }
        delete thread;
        throw;
    }
}

// Runs on the play thread whose file or words have just ended (or that found none).
void CPlayer::ThreadDone(const TPlayProgress& progress)
{
    std::lock_guard<std::mutex> guard(FLock);
    // A thread that was stopped while it reported has been replaced (or the
    // player stopped); its report must change nothing.
    if (FThread != TThread::CurrentThread())
        return;
    FThread = nullptr;
    if (progress.Next < FPlayback.Entries.size())
        StartThread(CPlayThread::TJob::Play, FPlayback, progress);
    else
        FPlaying = false;
}

// Runs on a play thread, without the lock, so that the listener may ask the player anything.
void CPlayer::SpeechAnswered(bool answered)
{
    if (FSpeechListener)
        FSpeechListener(answered);
}

void CPlayer::StopPlayback()
{
    if (FThread) {
        // The handle first: once asked to stop, the thread may free itself at any moment.
        KeepHandle(*FThread);
        FThread->Terminate();
    }
    CurrentSoundService().purge();
    CurrentSpeechService().purge();
    FThread = nullptr;
    FPlaying = false;
    FPlayback = TPlayback();
}

void CPlayer::KeepHandle(const TThread& thread)
{
    FOtherThreads.erase(std::remove_if(FOtherThreads.begin(), FOtherThreads.end(),
                                       [](const TThread::WaitHandle& other) { return other.Finished(); }),
                        FOtherThreads.end());
    FOtherThreads.push_back(thread.Handle());
}
