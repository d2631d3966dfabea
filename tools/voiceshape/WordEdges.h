#pragma once

#include <cstddef>

struct WordSound;

// What a listener hears at the two ends of a word played next to another.
// A word "starts abruptly" when within the first millisecond of its sound
// (from the first sample above -60 dBFS, below anything audible beside
// speech) a sample exceeds -40 dBFS: that jump is heard as a click. Silence
// is the run of 5 ms blocks quieter than the word's RMS by more than 30 dB.
struct WordEdges {
    static constexpr double SoundDb = -60;
    static constexpr double AbruptDb = -40;
    static constexpr double QuietBelowRmsDb = 30;
    static constexpr double BlockSeconds = 0.005;

    double startPeakDb = -200; // the loudest sample in the first millisecond of sound
    double endPeakDb = -200;   // and in the last
    double leadingSilence = 0; // seconds
    double trailingSilence = 0;
    double rmsDb = -200;       // of the whole recording
    double peakDb = -200;

    bool AbruptStart() const { return startPeakDb > AbruptDb; }
    bool AbruptEnd() const { return endPeakDb > AbruptDb; }

    static WordEdges Measure(const WordSound& sound);
    // The silence on both sides of `frame` (a join, a word boundary): the run of
    // 5 ms blocks from there whose RMS lies below thresholdDb (dBFS), in seconds.
    // A stop's closure between two words is such a silence.
    static double SilenceAround(const WordSound& sound, size_t frame, double thresholdDb);
};
