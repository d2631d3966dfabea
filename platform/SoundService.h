#pragma once

#include <QString>

// What the program asks of the system's sound: play one WAV file
// synchronously, and purge whatever plays. The player reaches it only
// through CurrentSoundService(), so tests can put a recording stand-in there.
class SoundService {
public:
    virtual ~SoundService() = default;

    // Returns when the file has played, was cut off by purge(), or cannot be
    // played; a file that exists but cannot be decoded plays a short default sound.
    virtual void playFile(const QString& path) = 0;

    // Ends what plays at once, buffered audio included; a playFile() running
    // on another thread returns promptly.
    virtual void purge() = 0;
};

SoundService& CurrentSoundService();
// nullptr puts the PulseAudio service back. Not owned.
void SetSoundService(SoundService* service);
