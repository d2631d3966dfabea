#include "PrivateSoundServer.h"

#include "SpawnWithLog.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool Succeeds(const std::vector<std::string>& args)
{
    const pid_t pid = SpawnWithLog(args, {}, "/dev/null");
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A start is given this long for each step: far more than one takes, since a
// restart beside a busy suite (PipeWire's above all) can take seconds.
constexpr std::chrono::seconds StepTime{10};

} // namespace

PrivateSoundServer::PrivateSoundServer(SoundStack stack)
    : FStack(stack)
{
    char pattern[] = "/tmp/horalia-sound.XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        FFolder = made;
}

PrivateSoundServer::~PrivateSoundServer()
{
    // What the server said, and which of its processes had ended, may
    // explain the failure of the test that used it.
    const bool testFailed = !FKeepFolder && ::testing::Test::HasFailure();
    const std::string ended = testFailed ? reapEnded() : std::string();
    kill();
    if (testFailed)
        keepLogs("the test failed" + ended);
    if (FKeepFolder)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

std::string PrivateSoundServer::reapEnded()
{
    std::string ended;
    for (size_t i = FPids.size(); i-- > 0;) {
        int status = 0;
        if (::waitpid(FPids[i], &status, WNOHANG) != FPids[i])
            continue;
        ended += "; " + FNames[i]
                 + (WIFSIGNALED(status) ? " had been killed by signal " + std::to_string(WTERMSIG(status))
                                        : " had ended with status " + std::to_string(WEXITSTATUS(status)));
        FPids.erase(FPids.begin() + ptrdiff_t(i));
        FNames.erase(FNames.begin() + ptrdiff_t(i));
    }
    return ended;
}

void PrivateSoundServer::keepLogs(const std::string& why)
{
    FKeepFolder = true;
    std::cerr << why << ": the private " << StackName(FStack) << " server's logs, kept in " << FFolder << ":\n";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder, ignored)) {
        if (entry.path().extension() != ".log")
            continue;
        std::ifstream log(entry.path());
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::cerr << "--- " << entry.path().filename().string() << '\n' << text << '\n';
    }
}

bool PrivateSoundServer::start()
{
    kill();
    // A killed server leaves its sockets and locks behind; the logs go with them.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    std::filesystem::create_directories(FFolder + "/pulse", ignored);
    const bool started = FStack == SoundStack::PipeWire ? startPipeWire() : startPulseAudio();
    if (!started) {
        kill();
        keepLogs("it did not start");
    }
    return started;
}

bool PrivateSoundServer::startPulseAudio()
{
    return spawn({ "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "-L", "module-native-protocol-unix socket=" + FFolder + "/pulse/native auth-anonymous=1",
                   "-L", "module-suspend-on-idle" },
                 FFolder + "/pulseaudio.log")
        && waitUntilAnswering() && addSink();
}

// WirePlumber suspends an idle sink by itself.
bool PrivateSoundServer::startPipeWire()
{
    const std::string bus = FFolder + "/bus";
    if (!spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus},
               FFolder + "/dbus.log")
        || !WaitUntil([&] { return std::filesystem::exists(bus); }, StepTime))
        return false;
    if (!spawn({"pipewire"}, FFolder + "/pipewire.log")
        || !WaitUntil([&] { return std::filesystem::exists(FFolder + "/pipewire-0"); }, StepTime))
        return false;
    return spawn({ "wireplumber" }, FFolder + "/wireplumber.log")
        && spawn({ "pipewire-pulse" }, FFolder + "/pipewire-pulse.log") && waitUntilAnswering() && addSink();
}

bool PrivateSoundServer::addSink()
{
    // Without norewinds PulseAudio's monitor loses the start of each new stream.
    const std::string options = FStack == SoundStack::PipeWire ? "channel_map=mono rate=22050" : "norewinds=1";
    // PipeWire's pulse layer, just up, may fail a module or the default sink
    // while WirePlumber still starts ("Broken pipe", "Not supported"); a
    // failed load leaves nothing, so ask again.
    return WaitUntil([&] { return pactl({"load-module", "module-null-sink", std::string("sink_name=") + SinkName, options}); },
                     StepTime)
           && WaitUntil([&] { return !sinkState().empty(); }, StepTime)
           && WaitUntil([&] { return pactl({"set-default-sink", SinkName}); }, StepTime);
}

bool PrivateSoundServer::removeSink()
{
    // "INDEX\tmodule-null-sink\tsink_name=private_null ..."
    const std::string modules = PactlOutput(address(), "list short modules");
    const size_t line = modules.find(std::string("sink_name=") + SinkName);
    if (line == std::string::npos)
        return false;
    const size_t start = modules.rfind('\n', line);
    const std::string index = modules.substr(start == std::string::npos ? 0 : start + 1);
    return pactl({"unload-module", index.substr(0, index.find('\t'))})
           && WaitUntil([&] { return sinkState().empty(); }, StepTime);
}

std::string PrivateSoundServer::sinkState() const
{
    // "INDEX\tNAME\tDRIVER\tSPEC\tSTATE"
    const std::string sinks = PactlOutput(address(), "list short sinks");
    const size_t name = sinks.find(std::string("\t") + SinkName + "\t");
    if (name == std::string::npos)
        return "";
    const size_t end = sinks.find('\n', name);
    const std::string line = sinks.substr(name, end == std::string::npos ? std::string::npos : end - name);
    return line.substr(line.rfind('\t') + 1);
}

// setpriv hands the parent's death on as SIGKILL before it runs the server.
bool PrivateSoundServer::spawn(const std::vector<std::string>& command, const std::string& log)
{
    std::vector<std::string> args { "setpriv", "--pdeathsig", "KILL", "--" };
    args.insert(args.end(), command.begin(), command.end());
    const std::vector<std::string> environment {
        "XDG_RUNTIME_DIR=" + FFolder, "HOME=" + FFolder, "XDG_STATE_HOME=" + FFolder + "/state",
        "XDG_CONFIG_HOME=" + FFolder + "/config", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + FFolder + "/bus",
    };
    const pid_t pid = SpawnWithLog(args, environment, log);
    if (pid <= 0)
        return false;
    FPids.push_back(pid);
    FNames.push_back(command.front());
    return true;
}

bool PrivateSoundServer::waitUntilAnswering() const
{
    return WaitUntil([this] { return pactl({"info"}); }, StepTime);
}

bool PrivateSoundServer::pactl(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> args { "pactl", "--server=" + address() };
    args.insert(args.end(), arguments.begin(), arguments.end());
    return Succeeds(args);
}

void PrivateSoundServer::kill()
{
    for (const pid_t pid : FPids) {
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGKILL);
    }
    for (const pid_t pid : FPids)
        ::waitpid(pid, nullptr, 0);
    FPids.clear();
    FNames.clear();
}

void PrivateSoundServer::pause()
{
    for (const pid_t pid : FPids)
        ::kill(pid, SIGSTOP);
}

void PrivateSoundServer::resume()
{
    for (const pid_t pid : FPids)
        ::kill(pid, SIGCONT);
    // Connections made while it was stopped wait in its listening queue,
    // which refuses more once full; a recorder started next must find room.
    waitUntilAnswering();
}
