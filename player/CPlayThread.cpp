#include "CPlayThread.h"

#include "SoundService.h"

CPlayThread::CPlayThread(bool createSuspended, TJob job, const TEntryLookup& lookup, const QStringList& entries,
                         qsizetype first)
    : TThread(createSuspended)
    , FJob(job)
    , FLookup(lookup)
    , FEntries(entries)
    , FFirst(first)
{
    SetFreeOnTerminate(true);
    AfterConstruction();
}

CPlayThread::~CPlayThread() = default;

// Leaves index at the entry whose file it returns, or past the end.
QString CPlayThread::FindFile(qsizetype& index)
{
    for (; index < FEntries.size() && !Terminated(); ++index) {
        QString path;
        try {
            path = FLookup(FEntries[index]);
        } catch (...) {
            // An entry that cannot be looked up is skipped like a missing one.
        }
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void CPlayThread::Execute()
{
    qsizetype index = FFirst;
    const QString path = FindFile(index);
    // A thread stopped before it got to play has nothing to cut off; playing
    // now would sound over the playlist that replaced it.
    if (Terminated())
        return;
    if (FJob == TJob::Prepare) {
        if (!path.isEmpty()) {
            try {
                FAfter.WaitFor();
                CurrentSoundService().prepare(path);
            } catch (...) {
                // Only a head start is lost: the file still plays when asked.
            }
        }
        return;
    }
    if (!path.isEmpty()) {
        try {
            CurrentSoundService().playFileUnlessStopped(path, StopRequest());
        } catch (...) {
            // Ended like a file that cannot be played: the playlist goes on, and
            // the thread reports back before it frees itself, so the player never
            // keeps a pointer to a thread that is gone.
        }
    }
    if (Terminated() || !FOnDone)
        return;
    try {
        FOnDone(index + 1);
    } catch (...) {
        // A failed step of the playlist has nobody to tell; the player stays as it is.
    }
}
