#pragma once

#include <QString>

#include <atomic>

// What the program asks of the system's sound: play one WAV file
// synchronously, and purge whatever plays. Paths are files as the system
// spells them; the player has already found them. The player reaches it only
// through CurrentSoundService(), so tests can put a recording stand-in there.
class SoundService {
public:
    virtual ~SoundService() = default;

    // Returns when the file has played, was cut off by purge(), or cannot be
    // played; a file that exists but cannot be decoded plays a short default sound.
    virtual void playFile(const QString& path) = 0;

    // playFile() for a caller that may be told to stop while it is on its
    // way here: a call whose flag is already set when the service takes it up
    // plays nothing and cuts nothing off, so a stop that races the start of a
    // call cannot let that stale call end the file that replaced it. Services
    // that cut the running call off when a new one starts must override this.
    virtual void playFileUnlessStopped(const QString& path, const std::atomic<bool>& stopRequested)
    {
        if (!stopRequested.load())
            playFile(path);
    }

    // Ends what plays at once, buffered audio included; a playFile() running
    // on another thread returns promptly.
    virtual void purge() = 0;

    // Makes ready what playing a file like this one will need (the server's
    // connection, a stream of its format), without a sound, so that a
    // playFile() a second or two later starts at once. Returns at once; a
    // service with nothing to make ready does nothing.
    virtual void prepare(const QString& path) { (void)path; }

    // Returns once what the calls before have queued has been heard (or was
    // purged, or stopRequested is set by then): playFile() returns while its
    // last samples are still on their way. A service that queues nothing
    // returns at once.
    virtual void waitUntilPlayed(const std::atomic<bool>& stopRequested) { (void)stopRequested; }
};

SoundService& CurrentSoundService();
// nullptr puts the PulseAudio service back. Not owned.
void SetSoundService(SoundService* service);
