#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A speech-dispatcher of the test's own, with its espeak-ng module, that
// speaks to the given sound server (to a sink of it, if given), on a socket
// in a folder of its own. It dies with the thread that started it, as the
// private sound servers do: start it from the test's main thread.
class PrivateSpeechDispatcher {
public:
    PrivateSpeechDispatcher(const std::string& pulseServer, const std::string& sink = std::string());
    ~PrivateSpeechDispatcher();

    PrivateSpeechDispatcher(const PrivateSpeechDispatcher&) = delete;
    PrivateSpeechDispatcher& operator=(const PrivateSpeechDispatcher&) = delete;

    bool start();  // true once it answers on its socket
    void kill();   // SIGKILL, waits for it; its output modules end with it
    void pause();  // SIGSTOP, as a dispatcher that hangs
    void resume(); // SIGCONT

    // How a clock's dispatcher can fail it: gone with its socket, killed
    // (the socket left behind), or stopped.
    enum class Fault { None, Absent, Killed, Stopped };
    void fail(Fault fault);
    std::string socketPath() const { return FFolder + "/speechd.sock"; }

    // spd-say on this dispatcher with the arguments: queues the text and returns.
    bool say(const std::vector<std::string>& arguments) const;

private:
    std::string FPulseServer;
    std::string FSink;
    std::string FFolder;
    pid_t FPid = -1;
};
