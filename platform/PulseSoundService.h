#pragma once

#include "SoundService.h"

#include <QString>

#include <memory>

// The times the sound service waits out; the defaults are the program's. A
// test sets shorter ones rather than waiting them out.
struct PulseSoundDelays {
    // The next file of a playlist starts within milliseconds; an
    // announcement that has ended lets the sink go idle soon after.
    int idleCloseMs = 500;
    // After a server has timed out, calls return at once for a while instead
    // of each waiting again: the rest of that announcement is skipped, and
    // the next one tries the server anew.
    int hungServerPauseMs = 1000;
    // A stream made ready ahead of an announcement waits this long for it.
    int readyStreamWaitMs = 3000;
};

// Plays WAV files through the PulseAudio server (PipeWire answers the same
// protocol). Files that follow each other go into one open stream, so an
// announcement plays as one continuous sentence; the stream closes after a
// short idle time. A missing or hung server never holds the caller for
// longer than a short time-out, and the next call connects anew.
class PulseSoundService final : public SoundService {
public:
    // The sound played for a file that cannot be decoded.
    static constexpr int DefaultToneHz = 880;
    static constexpr int DefaultToneMs = 150;

    // An empty address means the server libpulse finds itself (PULSE_SERVER, the session's socket).
    explicit PulseSoundService(const QString& serverAddress = QString(), const PulseSoundDelays& delays = {});
    // Lets what is queued play to its end (bounded wait).
    ~PulseSoundService() override;

    void playFile(const QString& path) override;
    void playFileUnlessStopped(const QString& path, const std::atomic<bool>& stopRequested) override;
    void purge() override;
    void prepare(const QString& path) override;
    void waitUntilPlayed(const std::atomic<bool>& stopRequested) override;

private:
    class Connection;
    std::unique_ptr<Connection> FConnection;
};
