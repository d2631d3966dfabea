/*
 * Finds the test sound servers through environment variables and questions them with pactl.
 * SharedTestServer fills a TestSoundServer from the two variables of its stack, and HoraliaStreams
 * picks stream numbers out of the text that PactlOutput returns.
 */
#include "SoundStack.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable becomes an empty string, since a std::string must not be built from null;
    // available() then reports false.
    return value ? value : "";
}

} // namespace

const char* StackName(SoundStack stack)
{
    return stack == SoundStack::PipeWire ? "PipeWire" : "PulseAudio";
}

int RecorderLatencyMs(SoundStack stack)
{
    return stack == SoundStack::PipeWire ? 50 : 10;
}

TestSoundServer SharedTestServer(SoundStack stack)
{
    if (stack == SoundStack::PipeWire)
        return { stack, Environment("HORALIA_PIPEWIRE_SERVER"), Environment("HORALIA_PIPEWIRE_SINK") };
    return { stack, Environment("HORALIA_PULSEAUDIO_SERVER"), Environment("HORALIA_PULSEAUDIO_SINK") };
}

// Through popen, not RunToEnd: a QProcess started before libpulse's thread
// makes ThreadSanitizer report the thread's first lock of the context as a
// race, and these are the sound service's own tests under it.
std::string PactlOutput(const std::string& address, const std::string& arguments)
{
    // The shell splits arguments into words. Errors are discarded, so a failed pactl gives empty
    // text, and HoraliaStreams then an empty list.
    const std::string command = "pactl --server=" + address + " " + arguments + " 2>/dev/null";
    std::string text;
    if (FILE* output = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, output))
            text.append(buffer, got);
        ::pclose(output);
    }
    return text;
}

std::vector<std::string> HoraliaStreams(const std::string& address)
{
    std::vector<std::string> streams;
    const std::string text = PactlOutput(address, "list sink-inputs");
    for (size_t input = text.find("Sink Input #"); input != std::string::npos;
         input = text.find("Sink Input #", input + 1)) {
        const size_t next = text.find("Sink Input #", input + 1);
        // For the last entry next is npos, and substr stops at the end of the text.
        if (text.substr(input, next - input).find("application.name = \"Horalia\"") != std::string::npos)
            streams.push_back(text.substr(input + 12, text.find('\n', input) - input - 12));
    }
    return streams;
}
