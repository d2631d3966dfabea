#include "WordShaper.h"

#include "EdgeBlend.h"
#include "SpeechFrames.h"
#include "WordEdges.h"
#include "WordSound.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

namespace WordShaper {

namespace {

constexpr double EdgeLoudnessWithinDb = 20;

// A raised cosine on the decibel scale, from -60 dB at n = 0 to 0 dB at n = length.
float FadeGain(size_t n, size_t length)
{
    const double floor = std::pow(10.0, WordEdges::SoundDb / 20);
    const double decibels = WordEdges::SoundDb * (1 + std::cos(M_PI * double(n) / double(length))) / 2;
    return float((std::pow(10.0, decibels / 20) - floor) / (1 - floor));
}

} // namespace

size_t QuietestNear(const WordSound& sound, size_t frame, double radiusSeconds)
{
    const size_t frames = sound.Frames();
    if (frames == 0)
        return 0;
    const size_t radius = sound.FramesIn(radiusSeconds);
    const size_t half = std::max<size_t>(1, sound.FramesIn(0.0005));
    const size_t first = frame > radius ? frame - radius : 0;
    const size_t last = std::min(frames - 1, frame + radius);
    size_t quietest = std::min(frame, frames - 1);
    double least = std::numeric_limits<double>::max();
    for (size_t centre = first; centre <= last; ++centre) {
        double energy = 0;
        for (size_t k = centre > half ? centre - half : 0; k < std::min(frames, centre + half); ++k)
            energy += double(sound.Peak(k)) * sound.Peak(k);
        // Of equal energies, the one nearest the segment boundary.
        const bool nearer = energy == least && (centre > frame ? centre - frame : frame - centre)
                                                   < (quietest > frame ? quietest - frame : frame - quietest);
        if (energy < least || nearer) {
            least = energy;
            quietest = centre;
        }
    }
    return quietest;
}

Trimmed TrimSilence(WordSound& sound, double keptLeading, double keptTrailing)
{
    Trimmed total;
    // Less silence raises the RMS that silence is measured against: again until nothing more goes.
    for (int round = 0; round < 4; ++round) {
        const WordEdges edges = WordEdges::Measure(sound);
        const double leading = std::max(0.0, edges.leadingSilence - keptLeading);
        const double trailing = std::max(0.0, edges.trailingSilence - keptTrailing);
        // A recording that is silence throughout keeps its length.
        if (leading + trailing >= sound.Seconds() || sound.FramesIn(leading) + sound.FramesIn(trailing) == 0)
            break;
        sound.Keep(sound.FramesIn(leading), sound.Frames() - sound.FramesIn(trailing));
        total.leading += leading;
        total.trailing += trailing;
    }
    return total;
}

void SetClosure(WordSound& sound, double seconds, double withinSeconds)
{
    const WordEdges edges = WordEdges::Measure(sound);
    const double quietPower = std::pow(10.0, (edges.rmsDb - WordEdges::QuietBelowRmsDb) / 10);
    const size_t block = std::max<size_t>(1, sound.FramesIn(WordEdges::BlockSeconds));
    const size_t blocks = sound.Frames() / block;
    const auto quiet = [&](size_t b) {
        double power = 0;
        for (size_t i = b * block * size_t(sound.channels); i < (b + 1) * block * size_t(sound.channels); ++i)
            power += double(sound.samples[i]) * sound.samples[i];
        return power / double(block * size_t(sound.channels)) < quietPower;
    };
    // The first quiet run that starts within withinSeconds: the closure; the
    // burst follows it. A word without one keeps its start as it is.
    size_t first = 0;
    while (first < blocks && !quiet(first))
        ++first;
    if (first == blocks || first * block > sound.FramesIn(withinSeconds))
        return;
    size_t last = first;
    while (last < blocks && quiet(last))
        ++last;
    sound.Keep(last * block, sound.Frames());
    sound.samples.insert(sound.samples.begin(), sound.FramesIn(seconds) * size_t(sound.channels), 0.0f);
}

void FadeEdges(WordSound& sound, double inSeconds, double outSeconds)
{
    const size_t frames = sound.Frames();
    // The fades begin where the sound does: a burst after a silent closure
    // would click as much as a cut. What lies before is below hearing.
    const float audible = float(std::pow(10.0, WordEdges::SoundDb / 20));
    size_t begin = 0, end = frames;
    while (begin < end && sound.Peak(begin) <= audible)
        ++begin;
    while (end > begin && sound.Peak(end - 1) <= audible)
        --end;
    std::fill(sound.samples.begin(), sound.samples.begin() + std::ptrdiff_t(begin * size_t(sound.channels)), 0.0f);
    std::fill(sound.samples.begin() + std::ptrdiff_t(end * size_t(sound.channels)), sound.samples.end(), 0.0f);

    const size_t fadeIn = std::min(sound.FramesIn(inSeconds), (end - begin) / 2);
    const size_t fadeOut = std::min(sound.FramesIn(outSeconds), (end - begin) / 2);
    for (size_t n = 0; n < std::max(fadeIn, fadeOut); ++n) {
        for (int c = 0; c < sound.channels; ++c) {
            if (n < fadeIn)
                sound.samples[(begin + n) * size_t(sound.channels) + size_t(c)] *= FadeGain(n, fadeIn);
            if (n < fadeOut)
                sound.samples[(end - 1 - n) * size_t(sound.channels) + size_t(c)] *= FadeGain(n, fadeOut);
        }
    }
}

Fades FadeUntilSmooth(WordSound& sound, double shortestSeconds)
{
    // Not monotonic: within a millisecond a voiced sound may rise by more
    // than any fade, so each end tries the lengths in turn.
    static const double lengths[] = {0.006, 0.008, 0.010, 0.013, 0.017, 0.022, 0.028, 0.040, LongestFadeSeconds};
    const WordSound original = sound;
    size_t in = 0, out = 0;
    while (in + 1 < std::size(lengths) && lengths[in] < shortestSeconds)
        out = ++in;
    for (;;) {
        sound = original;
        FadeEdges(sound, lengths[in], lengths[out]);
        // Measured as it will be stored, in 16 bits.
        WordSound stored = sound;
        for (float& s : stored.samples)
            s = float(std::lrint(double(s) * 32767) / 32768.0);
        const WordEdges edges = WordEdges::Measure(stored);
        // A decibel to spare, for the rounding of the samples as they are written.
        const double limit = WordEdges::AbruptDb - 1;
        const bool startDone = edges.startPeakDb <= limit || in + 1 == std::size(lengths);
        const bool endDone = edges.endPeakDb <= limit || out + 1 == std::size(lengths);
        if (startDone && endDone)
            return {lengths[in], lengths[out]};
        in += !startDone;
        out += !endDone;
    }
}

void ApplyGain(WordSound& sound, double decibels)
{
    const float factor = float(std::pow(10.0, decibels / 20));
    for (float& s : sound.samples)
        s *= factor;
}

void ApplyEdgeGains(WordSound& sound, double startDb, double endDb)
{
    if ((startDb == 0 && endDb == 0) || sound.Frames() == 0)
        return;
    std::vector<float> mono(sound.Frames());
    for (size_t f = 0; f < mono.size(); ++f)
        mono[f] = sound.samples[f * size_t(sound.channels)];
    const SpeechFrames frames = SpeechFrames::Analyse(mono.data(), mono.size(), sound.rate);
    const auto& steps = frames.frames();
    double loudest = -200;
    for (const SpeechFrames::Frame& f : steps)
        loudest = std::max(loudest, f.levelDb);
    size_t first = 0, last = steps.size() - 1;
    while (first < last && steps[first].levelDb < loudest - EdgeLoudnessWithinDb)
        ++first;
    while (last > first && steps[last].levelDb < loudest - EdgeLoudnessWithinDb)
        --last;
    const EdgeBlend decibels(double(first) * SpeechFrames::StepSeconds, double(last) * SpeechFrames::StepSeconds,
                             startDb, endDb);
    for (size_t f = 0; f < sound.Frames(); ++f) {
        const float factor = float(std::pow(10.0, decibels.At(double(f) / sound.rate) / 20));
        for (int c = 0; c < sound.channels; ++c)
            sound.samples[f * size_t(sound.channels) + size_t(c)] *= factor;
    }
}

} // namespace WordShaper
