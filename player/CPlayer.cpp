#include "CPlayer.h"

#include "CPlayThread.h"
#include "FileSystem.h"
#include "SoundService.h"
#include "VoiceLayers.h"

#include <algorithm>

CPlayer::CPlayer()
    : FPlaying(false), FThread(nullptr)
{
}

CPlayer::~CPlayer()
{
    TThread::WaitHandle current;
    std::vector<TThread::WaitHandle> stopped;
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FThread) {
            // No purge yet: the file that plays is heard to its end.
            current = FThread->Handle();
            FThread->Terminate();
            FThread = nullptr;
            FPlaying = false;
        }
        stopped.swap(FStoppedThreads);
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
        for (const TThread::WaitHandle& thread : stopped)
            thread.WaitFor();
    } catch (...) {
    }
}

void CPlayer::Play(const QString& playlist)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FPlaying)
        StopPlayback();
    if (playlist.isEmpty()) {
        StopPlayback();
        return;
    }
    if (!PlayFirstEntry(playlist))
        PlayNext();
}

void CPlayer::Stop()
{
    std::lock_guard<std::mutex> guard(FLock);
    StopPlayback();
}

void CPlayer::Prepare(const QString& playlist)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FPlaying)
        return;
    for (qsizetype start = 0; start <= playlist.size();) {
        qsizetype separator = playlist.indexOf(QLatin1Char('|'), start);
        if (separator < 0)
            separator = playlist.size();
        const QString path = ExistingPath(playlist.mid(start, separator - start));
        if (!path.isEmpty()) {
            CurrentSoundService().prepare(path);
            return;
        }
        start = separator + 1;
    }
}

bool CPlayer::Playing() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPlaying;
}

// Only the first separator is looked at; the rest waits in FRemaining.
bool CPlayer::PlayFirstEntry(const QString& playlist)
{
    const qsizetype separator = playlist.indexOf(QLatin1Char('|'));
    if (separator < 0) {
        FRemaining.clear();
        return PlayFile(playlist);
    }
    const QString head = playlist.left(separator);
    FRemaining = playlist.mid(separator + 1);
    return PlayFile(head);
}

// The file an entry plays, the user's layer of the voice library included;
// empty when there is none.
QString CPlayer::ExistingPath(const QString& entry)
{
    const QString path = CurrentVoiceLayers().Locate(entry);
    return FileSystem::FileExists(path) ? path : QString();
}

// A missing file leaves the caller to go on with FRemaining.
bool CPlayer::PlayFile(const QString& fileName)
{
    const QString path = ExistingPath(fileName);
    if (path.isEmpty()) {
        FPlaying = false;
        return false;
    }
    auto* thread = new CPlayThread(true, path);
    FThread = thread;
    thread->SetOnDone({this, &CPlayer::ThreadDone});
    FPlaying = true;
    try {
        thread->Resume();
    } catch (...) {
        FThread = nullptr;
        FPlaying = false;
        delete thread;
        throw;
    }
    return true;
}

// Missing entries are skipped in this loop rather than by calling back into
// Play, so a long run of them cannot exhaust the stack.
void CPlayer::PlayNext()
{
    while (!FRemaining.isEmpty()) {
        const QString remaining = FRemaining;
        FPlaying = false;
        if (PlayFirstEntry(remaining))
            return;
    }
    FPlaying = false;
}

// Runs on the play thread whose file has just ended.
void CPlayer::ThreadDone()
{
    std::lock_guard<std::mutex> guard(FLock);
    // A thread that was stopped while it reported has been replaced (or the
    // player stopped); its report must change nothing.
    if (FThread != TThread::CurrentThread())
        return;
    FThread = nullptr;
    PlayNext();
}

void CPlayer::StopPlayback()
{
    if (FThread) {
        FStoppedThreads.erase(std::remove_if(FStoppedThreads.begin(), FStoppedThreads.end(),
                                             [](const TThread::WaitHandle& thread) { return thread.Finished(); }),
                              FStoppedThreads.end());
        // The handle first: once asked to stop, the thread may free itself at any moment.
        FStoppedThreads.push_back(FThread->Handle());
        FThread->Terminate();
    }
    CurrentSoundService().purge();
    FThread = nullptr;
    FPlaying = false;
}
