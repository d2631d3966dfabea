#pragma once

#include <string>
#include <vector>

// The two sound servers Debian desktops run, both speaking PulseAudio's
// protocol; scripts/with-services.sh starts one of each for the tests.
enum class SoundStack { PulseAudio, PipeWire };

const char* StackName(SoundStack stack);

// The recorder's latency for a monitor: PipeWire's monitor drops blocks
// below about 50 ms, which shows gaps that are not in the output.
int RecorderLatencyMs(SoundStack stack);

// A server of the test services: its PULSE_SERVER address and its null sink.
struct TestSoundServer {
    SoundStack stack;
    std::string address;
    std::string sink;
    bool available() const { return !address.empty() && !sink.empty(); }
};

// Read from the environment that scripts/with-services.sh exports; empty when it did not start one.
TestSoundServer SharedTestServer(SoundStack stack);

// What pactl prints for the arguments on the server at that address.
std::string PactlOutput(const std::string& address, const std::string& arguments);
// The server's numbers of the streams this program (Horalia) has open.
std::vector<std::string> HoraliaStreams(const std::string& address);
