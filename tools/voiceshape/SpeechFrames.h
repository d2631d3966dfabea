#pragma once

#include <array>
#include <cstddef>
#include <vector>

// A stretch of speech seen in 10 ms steps, as one compares two renderings of
// the same words: the level, the pitch and the mel cepstrum of each step.
class SpeechFrames {
public:
    static constexpr double StepSeconds = 0.010;
    static constexpr size_t Coefficients = 13; // c0 (the level) to c12
    using Cepstrum = std::array<float, Coefficients>;

    struct Frame {
        double levelDb = -200; // RMS of the 25 ms around the step, dBFS
        double pitchHz = 0;    // 0: unvoiced
        double hissDb = -200;  // the part of levelDb in 3-7 kHz, where a «т», «с», «ш» hiss
        Cepstrum cepstrum{};
    };

    // Mono samples at rate; frame i is centred on i * StepSeconds.
    static SpeechFrames Analyse(const float* samples, size_t count, int rate);

    const std::vector<Frame>& frames() const { return FFrames; }
    size_t FrameAt(double seconds) const;

    // The median pitch of the voiced frames in the first (or last) `seconds`
    // of the frames [begin, end); 0 when none is voiced.
    double EdgePitchHz(size_t begin, size_t end, bool atEnd, double seconds) const;
    // The level of the frames [begin, end) taken together, dBFS.
    double LevelDb(size_t begin, size_t end) const;
    // The level of the first (or last) `seconds` of [begin, end) from where
    // the frames come within withinLoudestDb of the loudest: a stop's closure,
    // and a neighbour's sound smeared into the word by the window, left out.
    double EdgeLevelDb(size_t begin, size_t end, bool atEnd, double seconds, double withinLoudestDb) const;
    // The hiss of the last `seconds` of [begin, end) against the level of all of it, dB.
    double FinalHissDb(size_t begin, size_t end, double seconds) const;
    std::vector<Cepstrum> Cepstra(size_t begin, size_t end) const;

private:
    std::vector<Frame> FFrames;
};

// The mel-cepstral distance of two renderings of the same words, in dB, after
// aligning them in time (dynamic time warping): the mean over the aligned
// frames of 10 / ln 10 * sqrt(2 * sum over c1..c12 of the squared difference).
double CepstralDistance(const std::vector<SpeechFrames::Cepstrum>& a, const std::vector<SpeechFrames::Cepstrum>& b);
