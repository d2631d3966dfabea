#include "PrivateSpeechDispatcher.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment, const std::string& log)
{
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&output, STDOUT_FILENO, STDERR_FILENO);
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
    const int failed = posix_spawnp(&pid, argv[0], &output, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&output);
    return failed ? -1 : pid;
}

// Whether something accepts a connection on the socket.
bool Listening(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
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
    kill();
    if (::testing::Test::HasFailure()) {
        std::cerr << "the private speech-dispatcher's logs, kept in " << FFolder << ":\n";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(FFolder, ignored)) {
            if (entry.path().extension() != ".log")
                continue;
            std::ifstream log(entry.path());
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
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
    FPid = Spawn({"setpriv", "--pdeathsig", "KILL", "--", "speech-dispatcher", "--run-single", "--timeout", "0",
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

bool PrivateSpeechDispatcher::say(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> args{"spd-say"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(args, {"SPEECHD_ADDRESS=unix_socket:" + socketPath(), "SPEECHD_CMD=/nonexistent"},
                            FFolder + "/spd-say.log");
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
