#pragma once

#include <QString>

#include <sys/types.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

// Notes when the sound server opens a playback stream and on which sink,
// stamped on the wall clock as the server reports it (pactl subscribe). With
// the recording it splits how late a sound is into the tick and the player
// (until the stream opens) and the sound service's lead-in (after it).
class StreamWatcher {
public:
    struct Opened {
        double msec;      // wall-clock milliseconds since the epoch
        QString sink;
    };

    ~StreamWatcher();

    bool Start();
    void Stop();

    // The first stream opened on the sink within the window, or NaN.
    double FirstOpenedBetween(const QString& sink, double fromMsec, double toMsec) const;

private:
    void Run();
    QString SinkOfInput(const QString& input) const;

    pid_t FPid = 0;
    FILE* FEvents = nullptr;
    std::thread FThread;
    mutable std::mutex FLock;
    std::vector<Opened> FOpened;
};
