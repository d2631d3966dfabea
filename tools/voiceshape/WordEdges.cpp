/*
 * Measures how a recording begins and ends: the peaks at its edges and the length of its silences.
 * Measure takes the level of the whole recording first, because the threshold by which EdgeSilence
 * counts quiet blocks is derived from it; the edge peaks and SilenceAround go by absolute dBFS
 * levels instead. The sound itself is only read.
 */
#include "WordEdges.h"

#include "WordSound.h"

#include <algorithm>
#include <cmath>

namespace {

// The floor of 1e-10 keeps log10 away from zero: digital silence reads as -200 dB, the value the
// fields start with.
double Decibels(double level) { return 20 * std::log10(std::max(level, 1e-10)); }

double BlockRms(const WordSound& sound, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin * size_t(sound.channels); i < end * size_t(sound.channels); ++i)
        sum += double(sound.samples[i]) * sound.samples[i];
    return end > begin ? std::sqrt(sum / double((end - begin) * size_t(sound.channels))) : 0;
}

// The loudest sample within a millisecond of the first (or last) audible one.
double EdgePeakDb(const WordSound& sound, bool atEnd)
{
    const size_t frames = sound.Frames();
    const double audible = std::pow(10.0, WordEdges::SoundDb / 20);
    const size_t span = std::max<size_t>(1, sound.FramesIn(0.001));
    // Walks inwards from the chosen end to the first audible frame, and only there does the
    // millisecond begin: 48 frames at 48 kHz, fewer if the recording runs out.
    for (size_t n = 0; n < frames; ++n) {
        const size_t frame = atEnd ? frames - 1 - n : n;
        if (sound.Peak(frame) <= audible)
            continue;
        float peak = 0;
        for (size_t k = 0; k < span && n + k < frames; ++k)
            peak = std::max(peak, sound.Peak(atEnd ? frame - k : frame + k));
        return Decibels(peak);
    }
    return -200;
}

double EdgeSilence(const WordSound& sound, double threshold, bool atEnd)
{
    const size_t block = std::max<size_t>(1, sound.FramesIn(WordEdges::BlockSeconds));
    const size_t blocks = sound.Frames() / block;
    size_t quiet = 0;
    // Only whole blocks are measured, a shorter remainder is not. In an all-zero recording the
    // threshold is 0 and no block exceeds it, so every block counts as silence from either end.
    for (; quiet < blocks; ++quiet) {
        const size_t begin = atEnd ? sound.Frames() - (quiet + 1) * block : quiet * block;
        if (BlockRms(sound, begin, begin + block) > threshold)
            break;
    }
    return double(quiet * block) / sound.rate;
}

} // namespace

WordEdges WordEdges::Measure(const WordSound& sound)
{
    WordEdges edges;
    if (sound.Frames() == 0)
        return edges;
    const double rms = BlockRms(sound, 0, sound.Frames());
    edges.rmsDb = Decibels(rms);
    float peak = 0;
    for (float s : sound.samples)
        peak = std::max(peak, std::abs(s));
    edges.peakDb = Decibels(peak);
    edges.startPeakDb = EdgePeakDb(sound, false);
    edges.endPeakDb = EdgePeakDb(sound, true);
    // An RMS of 0.1 (-20 dBFS) gives 0.1 * 10^-1.5, about 0.0032 or -50 dBFS.
    const double threshold = rms * std::pow(10.0, -QuietBelowRmsDb / 20);
    edges.leadingSilence = EdgeSilence(sound, threshold, false);
    edges.trailingSilence = EdgeSilence(sound, threshold, true);
    return edges;
}

double WordEdges::SilenceAround(const WordSound& sound, size_t frame, double thresholdDb)
{
    const size_t block = std::max<size_t>(1, sound.FramesIn(BlockSeconds));
    const double threshold = std::pow(10.0, thresholdDb / 20);
    frame = std::min(frame, sound.Frames());
    size_t quiet = 0;
    // The two runs start at the same frame and add up; at the very end of the sound just this one
    // can grow.
    for (size_t end = frame; end >= block && BlockRms(sound, end - block, end) < threshold; end -= block)
        quiet += block;
    for (size_t begin = frame; begin + block <= sound.Frames() && BlockRms(sound, begin, begin + block) < threshold;
         begin += block)
        quiet += block;
    return double(quiet) / sound.rate;
}
