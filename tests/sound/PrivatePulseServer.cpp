/*
 * Starts a PulseAudio process in a temporary folder, asks it with pactl until it answers, and
 * controls it by signals to its pid. The folder lives as long as the object, while pid_ is set
 * only between start() and kill(); the signalling methods do nothing without it. start() does not
 * end an earlier server, so kill() must come before a restart.
 */
#include "PrivatePulseServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Does not wait for the command: the caller gets its pid, or -1 if it could not be spawned, and
// must reap it.
int Run(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment)
{
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> argv, envp;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    return failed ? -1 : pid;
}

} // namespace

PrivatePulseServer::PrivatePulseServer()
{
    char pattern[] = "/tmp/horalia-pulse.XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        folder_ = made;
    // The server puts its socket in this subfolder, so it must exist before start().
    std::filesystem::create_directories(folder_ + "/pulse");
}

PrivatePulseServer::~PrivatePulseServer()
{
    kill();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool PrivatePulseServer::start()
{
    // Environment entries given first win over the inherited ones.
    // No session bus: a PulseAudio server claims a name there and will not
    // start while the run's own server (or another test's) holds it.
    const std::vector<std::string> environment { "XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_,
                                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_ + "/no-bus" };
    // With -n only the modules named here are loaded, and without daemonizing the spawned pid
    // stays the server's own, which the signals need.
    pid_ = Run({ "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                 "--log-target=file:" + folder_ + "/pulse.log",
                 "-L", "module-native-protocol-unix socket=" + folder_ + "/pulse/native auth-anonymous=1",
                 "-L", std::string("module-null-sink sink_name=") + kSink + " norewinds=1" },
               environment);
    if (pid_ <= 0)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const pid_t probe = Run({ "pactl", "--server=" + address(), "info" }, {});
        // Starts at -1 so that a probe that could not be spawned does not pass for an answer.
        int status = -1;
        if (probe > 0)
            ::waitpid(probe, &status, 0);
        if (status == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The process may still run here; pid_ keeps it for kill() or the destructor.
    return false;
}

void PrivatePulseServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The pid is reaped and may be given to another process, so nothing may signal it any more.
    pid_ = -1;
}

void PrivatePulseServer::pause()
{
    if (pid_ > 0)
        ::kill(pid_, SIGSTOP);
}

void PrivatePulseServer::resume()
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}
