#include "CPlayThread.h"

#include "SoundService.h"

CPlayThread::CPlayThread(bool createSuspended, const QString& fileName)
    : TThread(createSuspended)
{
    SetPriority(tpNormal);
    SetFreeOnTerminate(true);
    FFileName = fileName;
    AfterConstruction();
}

CPlayThread::~CPlayThread() = default;

void CPlayThread::Execute()
{
    // A thread stopped before it got to run has nothing to cut off; playing
    // now would sound over the playlist that replaced it.
    if (Terminated())
        return;
    try {
        CurrentSoundService().playFileUnlessStopped(FFileName, StopRequest());
    } catch (...) {
        // Ended like a file that cannot be played: the playlist goes on, and
        // the thread reports back before it frees itself, so the player never
        // keeps a pointer to a thread that is gone.
    }
    if (Terminated() || !FOnDone)
        return;
    try {
        FOnDone();
    } catch (...) {
        // A failed step of the playlist has nobody to tell; the player stays as it is.
    }
}
