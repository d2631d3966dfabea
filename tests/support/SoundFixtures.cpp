/*
 * Writes sine tones to sound files, reads files back as float samples, and measures recordings.
 * ToneSegments finds which known tone sounds when, by labelling short overlapping windows and
 * joining equal neighbours; Sounds, LoudSpan and LongestQuietRun look only at the level of single
 * samples. Their input is one plain run of samples, so interleaved audio goes through
 * SoundRead::Channel first. The functions share no state, and times are in milliseconds from the
 * first sample.
 */
#include "SoundFixtures.h"

#include "SoundFileReader.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace SoundFixtures {

bool WriteTone(const QString& path, const ToneFile& tone)
{
    SF_INFO info {};
    info.samplerate = tone.rate;
    info.channels = tone.channels;
    info.format = tone.format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Widened before multiplying so that a long tone does not overflow int. The division rounds
    // down: 22050 Hz for 100 ms gives 2205 frames.
    const sf_count_t frames = sf_count_t(tone.rate) * tone.ms / 1000;
    std::vector<float> samples(size_t(frames * tone.channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < tone.channels; ++c)
            samples[size_t(i * tone.channels + c)] = float(0.5 * std::sin(2 * M_PI * tone.hz * double(i) / tone.rate));
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // sf_close stands first so that the file is closed even after a short write; its own failure
    // also makes the result false.
    return sf_close(file) == 0 && written;
}

std::string FormatName(int format)
{
    SF_FORMAT_INFO info {};
    info.format = format & SF_FORMAT_SUBMASK;
    // sf_command returns 0 on success. An unknown subtype still gets a printable name, made from
    // its number.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "subtype " + std::to_string(info.format);
    return info.name;
}

SoundRead ReadSound(const QString& path)
{
    SoundFileReader file(path);
    SoundRead sound;
    if (!file.isOpen())
        return sound;
    sound.opened = true;
    sound.rate = file.rate();
    sound.channels = file.channels();
    sound.format = file.format();
    std::vector<float> buffer(4096 * size_t(sound.channels));
    // read counts frames, so n is multiplied by the channels to get samples. Zero or a negative
    // result ends the loop, and what was read until then is kept.
    for (int64_t n; (n = file.read(buffer.data(), 4096)) > 0;)
        sound.samples.insert(sound.samples.end(), buffer.begin(), buffer.begin() + n * sound.channels);
    return sound;
}

std::vector<float> SoundRead::Channel(int channel) const
{
    std::vector<float> one;
    // Samples are interleaved: channel 1 of a stereo file is at 1, 3, 5 and so on. A file that did
    // not open has no samples, so its channel count of 0 is never used as a step.
    for (size_t i = size_t(channel); i < samples.size(); i += size_t(channels))
        one.push_back(samples[i]);
    return one;
}

namespace {

// The Goertzel algorithm: the strength of one frequency, without a full Fourier transform.
// Dividing by count makes it independent of the window's length; a sine of amplitude 0.5 filling
// whole periods gives about 0.25. count must not be 0.
double Goertzel(const float* samples, size_t count, double hz, int rate)
{
    const double w = 2 * M_PI * hz / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can push the sum slightly below zero, which would make the square root NaN.
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / double(count);
}

} // namespace

std::vector<Segment> ToneSegments(const std::vector<float>& samples, int rate,
                                  const std::vector<double>& candidates, double minMs)
{
    // At 48000 Hz these are 960, 120 and 240 samples. The rate must be at least 400, or hop
    // becomes 0 and the loop never advances.
    const size_t window = size_t(rate) / 50;
    const size_t hop = size_t(rate) / 400;
    const size_t probe = size_t(rate) / 200;
    const double hopMs = 1000.0 * double(hop) / rate;
    std::vector<Segment> raw;
    for (size_t start = 0; start + window <= samples.size(); start += hop) {
        // Loudness from a short probe at the window's centre keeps the edges sharp;
        // the frequency needs the whole window.
        const size_t probeStart = start + window / 2 - probe / 2;
        double energy = 0;
        for (size_t i = probeStart; i < probeStart + probe; ++i)
            energy += double(samples[i]) * samples[i];
        // 0 marks a quiet window, so it cannot serve as a candidate frequency.
        double label = 0;
        if (std::sqrt(energy / double(probe)) > 0.05) {
            double best = 0;
            for (double hz : candidates) {
                const double power = Goertzel(samples.data() + start, window, hz, rate);
                if (power > best) {
                    best = power;
                    label = hz;
                }
            }
        }
        // Each window stands for one hop around its centre: at 48000 Hz the first covers 8.75 to
        // 11.25 ms, and an equal second one extends that to 13.75.
        const double centre = 1000.0 * (double(start) + double(window) / 2) / rate;
        if (!raw.empty() && raw.back().hz == label && raw.back().endMs >= centre - hopMs * 1.5)
            raw.back().endMs = centre + hopMs / 2;
        else
            raw.push_back({ label, centre - hopMs / 2, centre + hopMs / 2 });
    }
    std::vector<Segment> segments;
    for (const Segment& segment : raw) {
        // Short runs go before any joining, so two 20 ms pieces do not add up to a segment when
        // minMs is 30.
        if (segment.hz == 0 || segment.lengthMs() < minMs)
            continue;
        // Bridges a brief dropout or mislabelled stretch: with minMs 30, runs of one tone at
        // 100..200 and 210..300 ms become 100..300.
        if (!segments.empty() && segments.back().hz == segment.hz && segment.startMs - segments.back().endMs < minMs)
            segments.back().endMs = segment.endMs;
        else
            segments.push_back(segment);
    }
    return segments;
}

std::string Describe(const std::vector<Segment>& segments)
{
    std::ostringstream text;
    for (const Segment& segment : segments)
        text << segment.hz << " Hz " << segment.startMs << ".." << segment.endMs << " ms; ";
    return text.str();
}

std::vector<Sound> Sounds(const std::vector<float>& samples, int rate, double gapMs, float threshold)
{
    std::vector<Sound> sounds;
    const size_t gap = size_t(gapMs * rate / 1000);
    size_t start = 0, last = 0;
    bool open = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= threshold)
            continue;
        // At 1000 Hz with a gap of 50 ms, loud samples at 100 and 150 make one sound of 100..151
        // ms; at 100 and 151 they make two.
        if (open && i - last > gap) {
            sounds.push_back({1000.0 * double(start) / rate, 1000.0 * double(last + 1) / rate});
            open = false;
        }
        if (!open)
            start = i;
        open = true;
        last = i;
    }
    // The last sound has no later loud sample to close it.
    if (open)
        sounds.push_back({1000.0 * double(start) / rate, 1000.0 * double(last + 1) / rate});
    return sounds;
}

std::string Describe(const std::vector<Sound>& sounds, double originMs)
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(3);
    for (size_t i = 0; i < sounds.size(); ++i)
        text << (i ? ", " : "") << (sounds[i].startMs - originMs) / 1000 << "-" << (sounds[i].endMs - originMs) / 1000
             << " s";
    return text.str();
}

std::pair<size_t, size_t> LoudSpan(const std::vector<float>& samples, float threshold)
{
    const auto loud = [threshold](float value) { return std::fabs(value) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return { 0, 0 };
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    // Counting from the reverse end gives one past the last loud sample: for 0, 0.5, 0.5, 0 the
    // span is {1, 3}.
    return { size_t(first - samples.begin()), size_t(samples.rend() - last) };
}

size_t LongestQuietRun(const std::vector<float>& samples, size_t from, size_t to, float threshold)
{
    size_t longest = 0, run = 0;
    // A range past the end is cut to the samples there are, and an empty one gives 0.
    for (size_t i = from; i < std::min(to, samples.size()); ++i) {
        run = std::fabs(samples[i]) < threshold ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace SoundFixtures
