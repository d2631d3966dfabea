#pragma once

#include "SoundService.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Stands in for the system's sound: records every file it is asked to play,
// in order, and holds each call until the test ends that "file", a purge
// cuts it off, or (in free-running mode) its time is up.
class RecordingSoundService : public SoundService {
public:
    enum class Ending { Playing, Ended, Cut };
    struct Play {
        QString path;
        Ending ending;
    };

    RecordingSoundService();
    ~RecordingSoundService() override;

    void playFile(const QString& path) override;
    // Like the real service, looks at the stop request under its own lock,
    // where a purge also runs.
    void playFileUnlessStopped(const QString& path, const std::atomic<bool>& stopRequested) override;
    void purge() override;
    // Records the path only: nothing is made ready.
    void prepare(const QString& path) override;

    // Files end on their own after a time between zero and this; zero means
    // they end only when the test says so.
    void SetFreeRunning(std::chrono::microseconds longest);

    // Waits until at least count calls have begun; false on time-out.
    bool WaitForPlays(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Ends the call with this index as if its file had played to the end.
    void End(size_t index);

    std::vector<Play> Plays() const;
    std::vector<QString> Paths() const;
    int Purges() const;
    std::vector<QString> Prepared() const;

    // While held, a call whose file has ended or been cut does not return:
    // the moment between the end of a sound and the thread's next step.
    void HoldReturns(bool hold);

    // A call for this path throws at once, as a failing sound layer might.
    void ThrowFor(const QString& path);

private:
    void Record(const QString& path, const std::atomic<bool>* stopRequested);

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<Play> FPlays;
    std::vector<bool> FEndRequested;
    int FPurges = 0;
    std::vector<QString> FPrepared;
    bool FHoldReturns = false;
    QString FThrowFor;
    std::chrono::microseconds FLongest{0};
    unsigned FRandom = 12345;
};
