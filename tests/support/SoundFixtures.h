#pragma once

#include <QString>

#include <string>
#include <vector>

// WAV fixtures written with libsndfile, and the analysis of what the null
// sink's monitor recorded.
namespace SoundFixtures {

struct ToneFile {
    int format;       // libsndfile major | subtype
    int rate;
    int channels;
    double hz;
    int ms;
};

// A sine tone (amplitude 0.5) in the given encoding; false when libsndfile refuses it.
bool WriteTone(const QString& path, const ToneFile& tone);
// The subtype's name for test output.
std::string FormatName(int format);

// A sound file as the program reads it (SoundFileReader): its format and
// its interleaved samples; opened false when it does not open.
struct SoundRead {
    bool opened = false;
    int rate = 0;
    int channels = 0;
    int format = 0; // libsndfile major | subtype
    std::vector<float> samples;

    // One channel's samples.
    std::vector<float> Channel(int channel) const;
};
SoundRead ReadSound(const QString& path);

// One stretch of the recording in which one of the candidate tones dominates.
struct Segment {
    double hz;
    double startMs;
    double endMs;
    double lengthMs() const { return endMs - startMs; }
};
// Windows of 20 ms (2.5 ms hop): each loud window is labelled with the strongest
// candidate; runs of equal labels become segments, runs shorter than minMs are dropped.
std::vector<Segment> ToneSegments(const std::vector<float>& samples, int rate,
                                  const std::vector<double>& candidates, double minMs = 30);
std::string Describe(const std::vector<Segment>& segments);

// A stretch of the recording louder than the threshold, parted from the
// next by more than the gap of quiet: a word, or a sentence of them.
struct Sound {
    double startMs;
    double endMs;
};
std::vector<Sound> Sounds(const std::vector<float>& samples, int rate, double gapMs, float threshold = 0.02f);
// "0.512-0.803 s, 0.850-2.210 s", from the given origin.
std::string Describe(const std::vector<Sound>& sounds, double originMs = 0);

// Index of the first and one past the last sample louder than threshold; {0,0} when none.
std::pair<size_t, size_t> LoudSpan(const std::vector<float>& samples, float threshold = 0.02f);
// The longest run of samples quieter than threshold inside [from, to).
size_t LongestQuietRun(const std::vector<float>& samples, size_t from, size_t to, float threshold = 0.01f);

} // namespace SoundFixtures
