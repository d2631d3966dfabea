#pragma once

#include <string>
#include <sys/types.h>

// A PulseAudio server of the test's own with one null sink, so that a test
// may stop or kill it. Runs in a private runtime folder.
class PrivatePulseServer {
public:
    static constexpr const char* kSink = "private_null";

    // The socket's folder is made once and kept, so a restarted server answers at the same address.
    PrivatePulseServer();
    ~PrivatePulseServer();

    bool start();            // true once it answers
    void kill();             // SIGKILL, waits for it
    void pause();            // SIGSTOP
    void resume();           // SIGCONT
    std::string address() const { return "unix:" + folder_ + "/pulse/native"; }

private:
    std::string folder_;
    pid_t pid_ = -1;
};
