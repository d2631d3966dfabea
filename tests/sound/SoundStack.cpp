/*
 * Maps a sound stack to its printed name, its recorder latency and its server and sink from the
 * environment; whatever is not PipeWire is treated as PulseAudio.
 */
#include "SoundStack.h"

#include <cstdlib>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // A std::string must not be built from null, so an unset variable reads as empty.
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
