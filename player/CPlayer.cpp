#include "CPlayer.h"

#include "SoundService.h"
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
        if (!current.WaitFor(kLongestWaitAtExit)) {
            CurrentSoundService().purge();
            current.WaitFor();
        }
        for (const TThread::WaitHandle& thread : others)
            thread.WaitFor();
    } catch (...) {
    }
}

void CPlayer::Play(const QString& playlist)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FPlaying || playlist.isEmpty())
        StopPlayback();
    if (playlist.isEmpty())
        return;
    FEntries = Entries(playlist);
    StartThread(CPlayThread::TJob::Play, FEntries, 0);
}

void CPlayer::Stop()
{
    std::lock_guard<std::mutex> guard(FLock);
    StopPlayback();
}

void CPlayer::Prepare(const QString& playlist)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FPlaying || playlist.isEmpty())
        return;
    StartThread(CPlayThread::TJob::Prepare, Entries(playlist), 0);
}

bool CPlayer::Playing() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPlaying;
}

void CPlayer::StartThread(CPlayThread::TJob job, const QStringList& entries, qsizetype first)
{
    auto* thread = new CPlayThread(true, job, FLookup, entries, first);
    if (job == CPlayThread::TJob::Play) {
        thread->SetOnDone({this, &CPlayer::ThreadDone});
        FThread = thread;
        FPlaying = true;
    } else {
        thread->SetAfter(FLastPrepare);
        FLastPrepare = thread->Handle();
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

// Runs on the play thread whose file has just ended (or that found none).
void CPlayer::ThreadDone(qsizetype next)
{
    std::lock_guard<std::mutex> guard(FLock);
    // A thread that was stopped while it reported has been replaced (or the
    // player stopped); its report must change nothing.
    if (FThread != TThread::CurrentThread())
        return;
    FThread = nullptr;
    if (next < FEntries.size())
        StartThread(CPlayThread::TJob::Play, FEntries, next);
    else
        FPlaying = false;
}

void CPlayer::StopPlayback()
{
    if (FThread) {
        // The handle first: once asked to stop, the thread may free itself at any moment.
        KeepHandle(*FThread);
        FThread->Terminate();
    }
    CurrentSoundService().purge();
    FThread = nullptr;
    FPlaying = false;
    FEntries.clear();
}

void CPlayer::KeepHandle(const TThread& thread)
{
    FOtherThreads.erase(std::remove_if(FOtherThreads.begin(), FOtherThreads.end(),
                                       [](const TThread::WaitHandle& other) { return other.Finished(); }),
                        FOtherThreads.end());
    FOtherThreads.push_back(thread.Handle());
}
