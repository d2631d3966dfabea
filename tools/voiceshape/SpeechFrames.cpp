/*
 * Turns a sound into a row of evenly spaced frames, with level, hiss, cepstrum and pitch in each,
 * and answers questions about stretches of them. Analyse makes one pass for level and spectrum,
 * then one for pitch, since pitch is sought only in frames near the loudest level and is chosen
 * against the median of the whole sound. The queries take half-open frame ranges, clamp the end to
 * the frames there are, and read a pitch of 0 or less as unvoiced. CepstralDistance compares two
 * rows of cepstra of different lengths by aligning them.
 */
#include "SpeechFrames.h"

#include "Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace {

constexpr double SpectrumSeconds = 0.025;
constexpr double PitchSeconds = 0.040;
// The longest period sought, 1/60 s or 16.7 ms, fits within half of the 40 ms pitch window, which
// is as far as the search goes.
constexpr double LowestPitchHz = 60, HighestPitchHz = 500;
// Autocorrelation peak of a voiced frame (Boersma's 0.45, a little stricter for a synthetic voice).
constexpr double VoicedPeak = 0.5;
// Quieter frames than the loudest by this much carry no pitch one hears.
constexpr double PitchFloorBelowLoudDb = 35;
constexpr size_t MelBands = 26;
constexpr double LowestMelHz = 100, HighestMelHz = 7600;
// Also limits how much a nearly silent band can weigh in the cepstrum.
constexpr double SpectrumFloorDb = 40;
constexpr double HissLowHz = 3000, HissHighHz = 7000;
// Of the autocorrelation's peaks, one an octave from the voice's median pitch
// must be higher by this much per octave to be taken (halving and doubling
// errors at the edges of voicing).
constexpr double OctaveCost = 0.3;

// Fft needs such a size. A 25 ms window at 22050 Hz has 551 samples and gets a transform of 1024;
// the rest stays zero. An n of 0 gives 1.
size_t PowerOfTwoAtLeast(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

double Mel(double hz)
{
    return 2595 * std::log10(1 + hz / 700);
}
// The inverse of Mel. The two must change together, or the filter edges no longer lie where the
// band limits say.
double Hz(double mel)
{
    return 700 * (std::pow(10.0, mel / 2595) - 1);
}

// The floor of 1e-20 keeps the logarithm finite and makes digital silence -200 dB, the same value
// the queries give for an empty range.
double Decibels(double power)
{
    return 10 * std::log10(std::max(power, 1e-20));
}

// Triangular filters on the mel scale over the bins of an n-point transform.
std::vector<std::vector<std::pair<size_t, double>>> MelFilters(size_t n, int rate)
{
    // Kept below half the sample rate, where the spectrum ends: at 8000 Hz the top is 3999 Hz
    // instead of 7600.
    const double top = std::min(HighestMelHz, rate / 2.0 - 1);
    std::vector<double> edges;
    // 26 bands need 28 edges, evenly spaced in mel. Band b rises from edge b to edge b + 1 and
    // falls to edge b + 2, so neighbouring bands overlap by half.
    for (size_t i = 0; i < MelBands + 2; ++i)
        edges.push_back(Hz(Mel(LowestMelHz) + (Mel(top) - Mel(LowestMelHz)) * double(i) / double(MelBands + 1)));
    std::vector<std::vector<std::pair<size_t, double>>> filters(MelBands);
    // Only bins of non-zero weight are stored, so applying a filter touches just its own few bins.
    // Bin 0, the constant part, is left out.
    for (size_t b = 0; b < MelBands; ++b)
        for (size_t k = 1; k < n / 2; ++k) {
            const double hz = double(k) * rate / double(n);
            double weight = 0;
            if (hz > edges[b] && hz <= edges[b + 1])
                weight = (hz - edges[b]) / (edges[b + 1] - edges[b]);
            else if (hz > edges[b + 1] && hz < edges[b + 2])
                weight = (edges[b + 2] - hz) / (edges[b + 2] - edges[b + 1]);
            if (weight > 0)
                filters[b].push_back({k, weight});
        }
    return filters;
}

// The half-sample offset makes the window symmetric with no zero at its ends: n = 4 gives about
// 0.15, 0.85, 0.85, 0.15.
std::vector<double> Hann(size_t n)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i) + 0.5) / double(n));
    return w;
}

// The autocorrelation of a windowed stretch, by the transform of its power spectrum.
std::vector<double> Autocorrelation(const std::vector<double>& windowed, size_t n)
{
    // n must be a power of two and at least the window's length. The zeros after the window keep
    // the circular correlation from wrapping its end onto its start, which is why Analyse passes
    // at least twice that length.
    std::vector<std::complex<double>> x(n);
    std::copy(windowed.begin(), windowed.end(), x.begin());
    Fft(x);
    for (auto& v : x)
        v = std::norm(v);
    // The power spectrum is real and symmetric, so a second forward transform does the work of an
    // inverse one, apart from the division by n below.
    Fft(x);
    std::vector<double> r(windowed.size());
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = x[i].real() / double(n);
    return r;
}

// Takes its argument by value because it sorts it. For 100, 200, 300, 400 the result is 250; for
// no values it is 0, which EdgePitchHz passes on as "no pitch".
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

SpeechFrames SpeechFrames::Analyse(const float* samples, size_t count, int rate)
{
    SpeechFrames result;
    if (rate <= 0)
        return result;
    const size_t step = size_t(std::lround(StepSeconds * rate));
    const size_t spectrumWindow = size_t(std::lround(SpectrumSeconds * rate));
    const size_t pitchWindow = size_t(std::lround(PitchSeconds * rate));
    const size_t spectrumSize = PowerOfTwoAtLeast(spectrumWindow);
    const size_t pitchSize = PowerOfTwoAtLeast(2 * pitchWindow);
    const auto filters = MelFilters(spectrumSize, rate);
    const std::vector<double> spectrumHann = Hann(spectrumWindow), pitchHann = Hann(pitchWindow);
    // Boersma: the autocorrelation of the signal is that of the windowed
    // signal divided by the window's own.
    const std::vector<double> windowCorrelation = Autocorrelation(pitchHann, pitchSize);
    // Lags are periods in samples, so the highest pitch gives the shortest: at 22050 Hz the search
    // runs from 44 to 367.
    const size_t shortestLag = size_t(rate / HighestPitchHz), longestLag = size_t(rate / LowestPitchHz);

    // Positions before the start or past the end read as silence, so the windows of the first and
    // last frames may reach beyond the sound.
    auto sampleAt = [&](long i) { return i >= 0 && size_t(i) < count ? double(samples[i]) : 0.0; };
    // The extra frame is the one centred on time 0, so even an empty sound gets one frame.
    const size_t frameCount = count / step + 1;
    result.FFrames.resize(frameCount);
    std::vector<double> windowed;
    std::vector<std::array<double, MelBands>> logMels(frameCount);
    double loudestBand = -1e300;
    for (size_t f = 0; f < frameCount; ++f) {
        Frame& frame = result.FFrames[f];
        const long centre = long(f * step);
        const long first = centre - long(spectrumWindow / 2);
        double power = 0;
        std::vector<std::complex<double>> spectrum(spectrumSize);
        for (size_t i = 0; i < spectrumWindow; ++i) {
            const double s = sampleAt(first + long(i));
            power += s * s;
            spectrum[i] = s * spectrumHann[i];
        }
        // Taken from the samples before the Hann window, so the window's own loss does not lower
        // the level.
        frame.levelDb = Decibels(power / double(spectrumWindow));
        Fft(spectrum);
        double all = 0, hiss = 0;
        for (size_t k = 1; k < spectrumSize / 2; ++k) {
            const double hz = double(k) * rate / double(spectrumSize), p = std::norm(spectrum[k]);
            all += p;
            if (hz >= HissLowHz && hz < HissHighHz)
                hiss += p;
        }
        // The level plus the hiss band's share of the power: a tenth of it in 3 to 7 kHz puts the
        // hiss 10 dB below the frame's level.
        frame.hissDb = all > 0 ? frame.levelDb + Decibels(hiss / all) : -200;
        std::array<double, MelBands> logMel{};
        for (size_t b = 0; b < MelBands; ++b) {
            double energy = 0;
            for (const auto& [bin, weight] : filters[b])
                energy += weight * std::norm(spectrum[bin]);
            logMel[b] = std::log(std::max(energy, 1e-30));
            loudestBand = std::max(loudestBand, logMel[b]);
        }
        logMels[f] = logMel;
    }
    // Below the loudest band by more than this, a band is silence, whatever
    // it holds: a synthesiser's faint noise and a file's zeros look alike.
    const double floor = loudestBand - SpectrumFloorDb / 10 * std::log(10.0);
    // 40 dB is about 9.21 in the natural logarithm of energy. This has to wait for the loop above
    // to finish, as the loudest band may come from the last frame.
    for (auto& bands : logMels)
        for (double& band : bands)
            band = std::max(band, floor);
    for (size_t f = 0; f < frameCount; ++f)
        for (size_t c = 0; c < Coefficients; ++c) {
            // Smoothed over three steps: two renderings that differ by a part
            // of a step must not look like two different sounds.
            double sum = 0;
            for (size_t b = 0; b < MelBands; ++b) {
                // Weights of 1, 2, 1 over the neighbours. At either end the frame stands in for
                // the missing neighbour and so counts for three quarters.
                const double smoothed =
                    (logMels[f > 0 ? f - 1 : f][b] + 2 * logMels[f][b] + logMels[f + 1 < frameCount ? f + 1 : f][b])
                    / 4;
                sum += smoothed * std::cos(M_PI * double(c) * (double(b) + 0.5) / double(MelBands));
            }
            // Of the log amplitude, as the mel-cepstral distance counts it.
            result.FFrames[f].cepstrum[c] = float(0.5 * sum * std::sqrt(2.0 / double(MelBands)));
        }

    std::vector<std::vector<std::pair<double, double>>> candidates(frameCount); // Hz, peak
    double loudest = -200;
    for (const Frame& frame : result.FFrames)
        loudest = std::max(loudest, frame.levelDb);
    for (size_t f = 0; f < frameCount; ++f) {
        Frame& frame = result.FFrames[f];
        // With the loudest frame at -15 dB, frames below -50 dB are passed over. They get no
        // candidates and so no pitch.
        if (frame.levelDb < loudest - PitchFloorBelowLoudDb)
            continue;
        const long first = long(f * step) - long(pitchWindow / 2);
        windowed.assign(pitchWindow, 0);
        // A constant offset would correlate with itself at any lag and look like voicing, so the
        // mean is taken out before windowing.
        double mean = 0;
        for (size_t i = 0; i < pitchWindow; ++i)
            mean += sampleAt(first + long(i));
        mean /= double(pitchWindow);
        for (size_t i = 0; i < pitchWindow; ++i)
            windowed[i] = (sampleAt(first + long(i)) - mean) * pitchHann[i];
        const std::vector<double> r = Autocorrelation(windowed, pitchSize);
        // r[0] is the energy of the windowed stretch and the divisor below. It is zero when the
        // stretch is constant.
        if (r[0] <= 0)
            continue;
        // Two places beyond longestLag, so that the longest lag still has a right-hand neighbour
        // to be compared with. The cap at half the window keeps away from lags where the window's
        // own correlation gets small and dividing by it would magnify errors.
        std::vector<double> normalised(std::min(longestLag + 2, pitchWindow / 2), 0);
        for (size_t lag = 1; lag < normalised.size(); ++lag)
            normalised[lag] = r[lag] / r[0] / (windowCorrelation[lag] / windowCorrelation[0]);
        double best = 0;
        for (size_t lag = shortestLag; lag + 1 < normalised.size(); ++lag)
            best = std::max(best, normalised[lag]);
        if (best < VoicedPeak)
            continue;
        for (size_t lag = shortestLag; lag + 1 < normalised.size(); ++lag) {
            const double here = normalised[lag];
            if (here < VoicedPeak || here < normalised[lag - 1] || here < normalised[lag + 1])
                continue;
            // A parabola through the peak and its neighbours puts the lag between samples. Values
            // 0.6, 0.8, 0.7 give a shift of 0.17, so a lag of 100 at 22050 Hz becomes 100.17, or
            // 220.1 Hz.
            const double left = normalised[lag - 1], right = normalised[lag + 1];
            const double denominator = left - 2 * here + right;
            const double shift = denominator != 0 ? 0.5 * (left - right) / denominator : 0;
            candidates[f].push_back({rate / (double(lag) + shift), here});
        }
    }
    // First the strongest peak of each frame, then, against the median of
    // those, the peak that is strong and near the voice's own range.
    std::vector<double> strongest;
    for (const auto& c : candidates)
        if (!c.empty())
            strongest.push_back(std::max_element(c.begin(), c.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first);
    // The median is 0 when no frame has a candidate, but then the loop below has nothing to score
    // and does not divide by it.
    const double median = Median(strongest);
    for (size_t f = 0; f < frameCount; ++f) {
        double bestScore = -1e300;
        for (const auto& [hz, peak] : candidates[f]) {
            // With a median of 200 Hz, a peak of 0.9 at 100 Hz scores 0.6 and loses to one of 0.7
            // at 200 Hz.
            const double score = peak - OctaveCost * std::abs(std::log2(hz / median));
            if (score > bestScore) {
                bestScore = score;
                result.FFrames[f].pitchHz = hz;
            }
        }
    }
    return result;
}

// The upper limit is the number of frames, not the last index, so the result can serve as the end
// of a range but must not be used as an index unchecked.
size_t SpeechFrames::FrameAt(double seconds) const
{
    const long f = std::lround(seconds / StepSeconds);
    return size_t(std::clamp<long>(f, 0, long(FFrames.size())));
}

double SpeechFrames::EdgePitchHz(size_t begin, size_t end, bool atEnd, double seconds) const
{
    end = std::min(end, FFrames.size());
    const size_t span = size_t(std::lround(seconds / StepSeconds));
    std::vector<double> voiced;
    // The first (or last) voiced frames, within `seconds` of the first (last) voiced one.
    if (atEnd) {
        size_t last = end;
        while (last > begin && FFrames[last - 1].pitchHz <= 0)
            --last;
        // Written as f + span > last because last - span would wrap round in unsigned arithmetic
        // near the start. With last = 20 and a span of 5, frames 19 down to 15 are read.
        for (size_t f = last; f > begin && f + span > last; --f)
            if (FFrames[f - 1].pitchHz > 0)
                voiced.push_back(FFrames[f - 1].pitchHz);
    } else {
        size_t first = begin;
        while (first < end && FFrames[first].pitchHz <= 0)
            ++first;
        for (size_t f = first; f < end && f < first + span; ++f)
            if (FFrames[f].pitchHz > 0)
                voiced.push_back(FFrames[f].pitchHz);
    }
    return Median(voiced);
}

// Averages powers, not decibels, so loud frames dominate: 0 dB and -20 dB give about -3 dB, not
// -10.
double SpeechFrames::LevelDb(size_t begin, size_t end) const
{
    end = std::min(end, FFrames.size());
    double power = 0;
    for (size_t f = begin; f < end; ++f)
        power += std::pow(10.0, FFrames[f].levelDb / 10);
    return end > begin ? Decibels(power / double(end - begin)) : -200;
}

double SpeechFrames::EdgeLevelDb(size_t begin, size_t end, bool atEnd, double seconds, double withinLoudestDb) const
{
    end = std::min(end, FFrames.size());
    double loudest = -200;
    for (size_t f = begin; f < end; ++f)
        loudest = std::max(loudest, FFrames[f].levelDb);
    // Two steps in a row: one alone is a neighbour's sound smeared over a silence.
    const auto loud = [&](size_t f) { return FFrames[f].levelDb >= loudest - withinLoudestDb; };
    // For loud frames at 1, 3, 4 and 5 the range starts at 3, as frame 1 stands alone. If no two
    // loud frames are adjacent, begin stops at the last frame and that one is measured.
    while (begin + 1 < end && !(loud(begin) && loud(begin + 1)))
        ++begin;
    while (end > begin + 1 && !(loud(end - 1) && loud(end - 2)))
        --end;
    // At least one frame, so that a very short time does not leave an empty range and its -200 dB.
    const size_t span = std::max<size_t>(1, size_t(std::lround(seconds / StepSeconds)));
    return atEnd ? LevelDb(end > begin + span ? end - span : begin, end) : LevelDb(begin, std::min(end, begin + span));
}

double SpeechFrames::FinalHissDb(size_t begin, size_t end, double seconds) const
{
    end = std::min(end, FFrames.size());
    const size_t span = std::max<size_t>(1, size_t(std::lround(seconds / StepSeconds)));
    const size_t first = end > begin + span ? end - span : begin;
    double power = 0;
    for (size_t f = first; f < end; ++f)
        power += std::pow(10.0, FFrames[f].hissDb / 10);
    // Relative to the level of the whole range, so the word's loudness cancels out: hiss of -30 dB
    // at the end of a word at -20 dB gives -10.
    return end > first ? Decibels(power / double(end - first)) - LevelDb(begin, end) : -200;
}

std::vector<SpeechFrames::Cepstrum> SpeechFrames::Cepstra(size_t begin, size_t end) const
{
    end = std::min(end, FFrames.size());
    std::vector<Cepstrum> result;
    for (size_t f = begin; f < end; ++f)
        result.push_back(FFrames[f].cepstrum);
    return result;
}

double CepstralDistance(const std::vector<SpeechFrames::Cepstrum>& a, const std::vector<SpeechFrames::Cepstrum>& b)
{
    // Infinity makes an empty stretch the worst match, not a perfect one.
    if (a.empty() || b.empty())
        return std::numeric_limits<double>::infinity();
    // Turns a distance between natural-log cepstra into decibels: a difference of 1 in a single
    // coefficient counts as about 6.14 dB.
    const double scale = 10 / std::log(10.0) * std::sqrt(2.0);
    auto distance = [&](size_t i, size_t j) {
        double sum = 0;
        // Starts at 1 because coefficient 0 is the sum over the bands and follows loudness, not
        // the shape of the sound.
        for (size_t c = 1; c < SpeechFrames::Coefficients; ++c) {
            const double d = double(a[i][c]) - double(b[j][c]);
            sum += d * d;
        }
        return scale * std::sqrt(sum);
    };
    // Cost and length of the cheapest path to each cell, one row at a time.
    const size_t n = a.size(), m = b.size();
    std::vector<double> cost(m), previousCost(m);
    std::vector<size_t> length(m), previousLength(m);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < m; ++j) {
            const double d = distance(i, j);
            if (i == 0 && j == 0) {
                cost[j] = d;
                length[j] = 1;
                continue;
            }
            // Of the three ways in, the one with the lowest mean so far.
            double bestCost = std::numeric_limits<double>::infinity();
            size_t bestLength = 0;
            auto consider = [&](double c, size_t l) {
                // Means are compared, not sums, so a longer path is not punished for its length: a
                // cost of 10 over 5 cells beats 6 over 2. The l > 0 test turns down cells with no
                // path yet.
                if (l > 0 && (bestLength == 0 || c / double(l) < bestCost / double(bestLength))) {
                    bestCost = c;
                    bestLength = l;
                }
            };
            if (i > 0 && j > 0)
                consider(previousCost[j - 1], previousLength[j - 1]);
            if (i > 0)
                consider(previousCost[j], previousLength[j]);
            if (j > 0)
                consider(cost[j - 1], length[j - 1]);
            cost[j] = bestCost + d;
            length[j] = bestLength + 1;
        }
        // After the last row the swap has left the finished row in the previous vectors, which is
        // why the result is read from there.
        std::swap(cost, previousCost);
        std::swap(length, previousLength);
    }
    // The mean cost per cell of the path, so that long and short words can be held against the
    // same limit.
    return previousCost[m - 1] / double(previousLength[m - 1]);
}
