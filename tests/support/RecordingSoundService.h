#pragma once

#include "SoundService.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Stands in for the system's sound from its construction to its end:
// records every file it is asked to play, in order, and holds each call
// until the test ends that "file", a purge cuts it off, or (in free-running
// mode) its time is up; or, for tests of what plays rather than how, lets
// every file end at once.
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
    // Every file ends as soon as it starts.
    void SetEndingAtOnce();

    // Waits until at least count calls have begun; false on time-out.
    bool WaitForPlays(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // What has played once nothing new has begun for a tenth of a second.
    QStringList SettledPaths() const;
    // Ends the call with this index as if its file had played to the end.
    void End(size_t index);

    std::vector<Play> Plays() const;
    QStringList Paths() const;
    int Purges() const;
    QStringList Prepared() const;

    // While held, a call whose file has ended or been cut does not return:
    // the moment between the end of a sound and the thread's next step.
    void HoldReturns(bool hold);

    // A call for this path throws at once, as a failing sound layer might.
    void ThrowFor(const QString& path);

private:
    void Record(const QString& path, const std::atomic<bool>* stopRequested);

    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<Play> FPlays;
    std::vector<bool> FEndRequested;
    int FPurges = 0;
    QStringList FPrepared;
    bool FHoldReturns = false;
    QString FThrowFor;
    std::chrono::microseconds FLongest{0};
    bool FEndingAtOnce = false;
    unsigned FRandom = 12345;
};
