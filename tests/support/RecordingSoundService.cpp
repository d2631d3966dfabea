/*
 * A play call runs in its caller's thread: it normally adds an entry to FPlays and then blocks
 * until a purge, an end request or a time-out settles it, while the test drives and inspects it
 * from another thread. One mutex guards the shared state, and one condition variable wakes both
 * blocked calls and waiting tests. Calls must have returned before the object is destroyed, since
 * a blocked call still uses both.
 */
#include "RecordingSoundService.h"

#include <gtest/gtest.h>

#include <stdexcept>

RecordingSoundService::RecordingSoundService()
{
    SetSoundService(this);
}

RecordingSoundService::~RecordingSoundService()
{
    SetSoundService(nullptr);
}

void RecordingSoundService::playFile(const QString& path)
{
    Record(path, nullptr);
}

void RecordingSoundService::playFileUnlessStopped(const QString& path, const std::atomic<bool>& stopRequested)
{
    Record(path, &stopRequested);
}

void RecordingSoundService::Record(const QString& path, const std::atomic<bool>* stopRequested)
{
    std::unique_lock<std::mutex> guard(FLock);
    // A stop set before purge() cannot slip through: either it is seen here, or the entry already
    // exists for purge() to cut.
    if (stopRequested && stopRequested->load())
        return;
    // An index stays valid when another call grows the vectors during a wait; a reference would
    // not.
    const size_t index = FPlays.size();
    FPlays.push_back({path, Ending::Playing});
    FEndRequested.push_back(false);
    FChanged.notify_all();
    if (path == FThrowFor) {
        FPlays[index].ending = Ending::Ended;
        throw std::runtime_error("the sound layer failed");
    }
    if (FLongest.count() > 0) {
        // The fixed seed makes the lengths repeatable in call order; with a longest of 1000 the
        // remainder is 0 to 999 microseconds.
        FRandom = FRandom * 1103515245u + 12345u;
        const auto length = std::chrono::microseconds((FRandom >> 8) % FLongest.count());
        // End() has no effect in this mode; only a purge shortens the wait.
        FChanged.wait_for(guard, length, [&] { return FPlays[index].ending == Ending::Cut; });
    } else if (!FEndingAtOnce) {
        // A player that goes on playing where it must not would otherwise hang the test.
        if (!FChanged.wait_for(guard, std::chrono::seconds(10),
                               [&] { return FEndRequested[index] || FPlays[index].ending == Ending::Cut; }))
            ADD_FAILURE() << "nobody ended or cut " << path.toStdString();
    }
    if (FPlays[index].ending == Ending::Playing)
        FPlays[index].ending = Ending::Ended;
    FChanged.notify_all();
    FChanged.wait(guard, [&] { return !FHoldReturns; });
}

void RecordingSoundService::HoldReturns(bool hold)
{
    std::lock_guard<std::mutex> guard(FLock);
    FHoldReturns = hold;
    FChanged.notify_all();
}

void RecordingSoundService::ThrowFor(const QString& path)
{
    std::lock_guard<std::mutex> guard(FLock);
    FThrowFor = path;
}

void RecordingSoundService::purge()
{
    std::lock_guard<std::mutex> guard(FLock);
    ++FPurges;
    for (Play& play : FPlays) {
        // Files that have already ended keep that result.
        if (play.ending == Ending::Playing)
            play.ending = Ending::Cut;
    }
    FChanged.notify_all();
}

void RecordingSoundService::SetFreeRunning(std::chrono::microseconds longest)
{
    std::lock_guard<std::mutex> guard(FLock);
    FLongest = longest;
}

void RecordingSoundService::SetEndingAtOnce()
{
    std::lock_guard<std::mutex> guard(FLock);
    FEndingAtOnce = true;
    // Record() tests FLongest first, so a leftover free-running time would win over ending at
    // once.
    FLongest = std::chrono::microseconds(0);
}

bool RecordingSoundService::WaitForPlays(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard(FLock);
    return FChanged.wait_for(guard, timeout, [&] { return FPlays.size() >= count; });
}

void RecordingSoundService::End(size_t index)
{
    std::lock_guard<std::mutex> guard(FLock);
    // An index whose call has not begun is ignored, so wait for the play first.
    if (index < FEndRequested.size())
        FEndRequested[index] = true;
    FChanged.notify_all();
}

std::vector<RecordingSoundService::Play> RecordingSoundService::Plays() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPlays;
}

QStringList RecordingSoundService::Paths() const
{
    std::lock_guard<std::mutex> guard(FLock);
    QStringList paths;
    for (const Play& play : FPlays)
        paths.push_back(play.path);
    return paths;
}

QStringList RecordingSoundService::SettledPaths() const
{
    std::unique_lock<std::mutex> guard(FLock);
    // Each new play restarts the 100 ms: plays at 0, 60 and 120 ms give a return near 220 ms.
    for (size_t count = FPlays.size();; count = FPlays.size()) {
        if (!FChanged.wait_for(guard, std::chrono::milliseconds(100), [&] { return FPlays.size() != count; }))
            break;
    }
    QStringList paths;
    for (const Play& play : FPlays)
        paths.push_back(play.path);
    return paths;
}

void RecordingSoundService::prepare(const QString& path)
{
    std::lock_guard<std::mutex> guard(FLock);
    FPrepared.push_back(path);
}

QStringList RecordingSoundService::Prepared() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPrepared;
}

int RecordingSoundService::Purges() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPurges;
}
