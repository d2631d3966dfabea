#include "SoundStack.h"

#include "ProgramRun.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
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

std::string PactlOutput(const std::string& address, const std::string& arguments)
{
    return ToolOutput(QStringLiteral("pactl"),
                      QStringList{QStringLiteral("--server=") + QString::fromStdString(address)}
                          + QString::fromStdString(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        .toStdString();
}

std::vector<std::string> HoraliaStreams(const std::string& address)
{
    std::vector<std::string> streams;
    const std::string text = PactlOutput(address, "list sink-inputs");
    for (size_t input = text.find("Sink Input #"); input != std::string::npos;
         input = text.find("Sink Input #", input + 1)) {
        const size_t next = text.find("Sink Input #", input + 1);
        if (text.substr(input, next - input).find("application.name = \"Horalia\"") != std::string::npos)
            streams.push_back(text.substr(input + 12, text.find('\n', input) - input - 12));
    }
    return streams;
}
