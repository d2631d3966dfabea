/*
 * Runs a speech-dispatcher in a temporary folder that holds its socket and logs, so a restarted
 * one answers at the same path. start() ends the previous process and waits until the new one
 * accepts connections, and fail() brings about a fault through kill() and pause(). The destructor
 * removes the folder unless the test has failed.
 */
#include "PrivateSpeechDispatcher.h"

#include "SpawnWithLog.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether something accepts a connection on the socket.
bool Listening(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for a closing null, which the zeroed address supplies.
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    // Connecting tells more than the file's presence: a killed dispatcher leaves its socket file
    // behind, but nothing accepts there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

} // namespace

PrivateSpeechDispatcher::PrivateSpeechDispatcher(const std::string& pulseServer, const std::string& sink)
    : FPulseServer(pulseServer)
    , FSink(sink)
{
    char pattern[] = "/tmp/horalia-speechd.XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        FFolder = made;
}

PrivateSpeechDispatcher::~PrivateSpeechDispatcher()
{
    // The process ends first, so it adds nothing while its logs are read or the folder is removed.
    kill();
    if (::testing::Test::HasFailure()) {
        std::cerr << "the private speech-dispatcher's logs, kept in " << FFolder << ":\n";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(FFolder, ignored)) {
            if (entry.path().extension() != ".log")
                continue;
            std::ifstream log(entry.path());
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            // At most the last 4000 bytes are shown: a log of 10000 starts at byte 6000.
            std::cerr << "--- " << entry.path().filename().string() << " (last part)\n"
                      << text.substr(text.size() > 4000 ? text.size() - 4000 : 0) << '\n';
        }
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

bool PrivateSpeechDispatcher::start()
{
    kill();
    std::error_code ignored;
    std::filesystem::remove(socketPath(), ignored);
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + FFolder, "HOME=" + FFolder,
                                         "XDG_CONFIG_HOME=" + FFolder + "/config", "PULSE_SERVER=" + FPulseServer,
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + FFolder + "/no-bus"};
    if (!FSink.empty())
        environment.push_back("PULSE_SINK=" + FSink);
    // setpriv replaces itself with the dispatcher, so the signals sent to FPid reach the
    // dispatcher itself.
    FPid = SpawnWithLog({"setpriv", "--pdeathsig", "KILL", "--", "speech-dispatcher", "--run-single", "--timeout", "0",
                  "--communication-method", "unix_socket", "--socket-path", socketPath(), "--log-level", "3",
                  "--log-dir", FFolder},
                 environment, FFolder + "/speech-dispatcher-run.log");
    return FPid > 0 && WaitUntil([&] { return Listening(socketPath()); }, std::chrono::seconds(20));
}

void PrivateSpeechDispatcher::kill()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGCONT);
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    // Forgetting the process keeps a later call from signalling an unrelated one that was given
    // the same number.
    FPid = -1;
}

void PrivateSpeechDispatcher::pause()
{
    if (FPid > 0)
        ::kill(FPid, SIGSTOP);
}

void PrivateSpeechDispatcher::resume()
{
    if (FPid > 0)
        ::kill(FPid, SIGCONT);
}

void PrivateSpeechDispatcher::fail(Fault fault)
{
    // Absent needs both steps, the kill and then the removal of the socket; Killed leaves the file
    // in place, and None does nothing.
    if (fault == Fault::Absent || fault == Fault::Killed)
        kill();
    if (fault == Fault::Absent)
        std::filesystem::remove(socketPath());
    if (fault == Fault::Stopped)
        pause();
}

bool PrivateSpeechDispatcher::say(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> args{"spd-say"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The command that doesn't exist keeps the client library from starting another dispatcher
    // when this one doesn't answer.
    const pid_t pid = SpawnWithLog(args, {"SPEECHD_ADDRESS=unix_socket:" + socketPath(), "SPEECHD_CMD=/nonexistent"},
                            FFolder + "/spd-say.log");
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
