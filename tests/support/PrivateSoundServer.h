#pragma once

#include "SoundStack.h"

#include <string>
#include <sys/types.h>
#include <vector>

// A sound server of the test's own with one null sink, so that a test may
// stop, kill and restart it: PulseAudio, or PipeWire with pipewire-pulse and
// WirePlumber on a session bus of its own. Every process it starts dies with
// the thread that started it, so nothing outlives a test that fails, crashes
// or is killed for taking too long: start it from the test's main thread.
class PrivateSoundServer {
public:
    static constexpr const char* SinkName = "private_null";

    // The folder is made once and kept, so a restarted server answers at the
    // same address; it is removed at the end unless a start or the test
    // failed, which prints its logs.
    explicit PrivateSoundServer(SoundStack stack = SoundStack::PulseAudio);
    ~PrivateSoundServer();

    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // The sink suspends after 5 s without a stream, as on Debian's desktops.
    bool start();            // ends a running one first; true once its sink is there
    void kill();             // SIGKILL to every process, waits for them
    void pause();            // SIGSTOP to every process
    void resume();           // SIGCONT, and back once it answers again
    bool removeSink();       // as a USB or Bluetooth device that goes away
    bool addSink();          // as one that comes (back), made the default
    // As pactl names it: "RUNNING", "IDLE" or "SUSPENDED"; empty when there is none.
    std::string sinkState() const;
    bool running() const { return !FPids.empty(); }
    SoundStack stack() const { return FStack; }
    std::string address() const { return "unix:" + FFolder + "/pulse/native"; }

private:
    bool startPulseAudio();
    bool startPipeWire();
    bool spawn(const std::vector<std::string>& command, const std::string& log);
    bool waitUntilAnswering() const;
    bool pactl(const std::vector<std::string>& arguments) const;
    // Those of its processes that ended by themselves, as "; NAME had ...", no longer its own.
    std::string reapEnded();
    void keepLogs(const std::string& why);

    SoundStack FStack;
    std::string FFolder;
    std::vector<pid_t> FPids;
    std::vector<std::string> FNames; // what each of FPids runs
    bool FKeepFolder = false;        // its logs stay for whoever looks into a failure
};
