#include "SpeechFrames.h"
#include "WordShaper.h"
#include "WordSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Rate = 22050;

// A steady vowel-like tone `seconds` long after `leadSeconds` of silence
// (a stop's closure, which the edge levels leave out).
WordSound Tone(double seconds, double leadSeconds)
{
    WordSound s{Rate, 1, std::vector<float>(size_t((leadSeconds + seconds) * Rate))};
    for (size_t n = size_t(leadSeconds * Rate); n < s.samples.size(); ++n)
        s.samples[n] = float(0.1 * std::sin(2 * M_PI * 140 * double(n) / Rate)
                             + 0.05 * std::sin(2 * M_PI * 420 * double(n) / Rate));
    return s;
}

double LevelDb(const WordSound& s, double from, double to)
{
    double sum = 0;
    // Rounded to frames, the end may fall one past the last sample.
    const size_t a = s.FramesIn(from), b = std::min(s.FramesIn(to), s.samples.size());
    for (size_t n = a; n < b; ++n)
        sum += double(s.samples[n]) * s.samples[n];
    return 10 * std::log10(sum / double(b - a));
}

} // namespace

// The start and the end get their own gains where a join reads them (the
// first and last 50 ms of sound, a closure left out); the middle of a long
// word and its silence stay; a short word goes straight from one to the other.
TEST(WordShaperTest, EdgeGainsReachTheEdgesAndSpareTheMiddle)
{
    struct Case {
        double seconds, lead, startDb, endDb;
    } cases[] = {{0.6, 0, 4, -3}, {0.6, 0.05, -5, 2}, {0.6, 0, 0, 6}};
    // Louder or quieter at either end, after a closure too.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s after " << c.lead << " s, " << c.startDb << " / "
                                        << c.endDb);
        const WordSound original = Tone(c.seconds, c.lead);
        WordSound shaped = original;
        WordShaper::ApplyEdgeGains(shaped, c.startDb, c.endDb);
        const double begin = c.lead, end = c.lead + c.seconds;
        EXPECT_NEAR(LevelDb(shaped, begin, begin + 0.05) - LevelDb(original, begin, begin + 0.05), c.startDb, 0.3);
        EXPECT_NEAR(LevelDb(shaped, end - 0.05, end) - LevelDb(original, end - 0.05, end), c.endDb, 0.3);
        EXPECT_NEAR(LevelDb(shaped, begin + 0.25, end - 0.25), LevelDb(original, begin + 0.25, end - 0.25), 0.05);
        for (size_t n = 0; n < size_t(c.lead * Rate); ++n)
            ASSERT_EQ(shaped.samples[n], 0.0f);
    }
    // 120 ms: from the start's gain straight into the end's, no step between.
    WordSound shortWord = Tone(0.12, 0);
    const WordSound original = shortWord;
    WordShaper::ApplyEdgeGains(shortWord, 3, -3);
    EXPECT_GT(LevelDb(shortWord, 0, 0.02) - LevelDb(original, 0, 0.02), 2.0);
    EXPECT_LT(LevelDb(shortWord, 0.10, 0.12) - LevelDb(original, 0.10, 0.12), -2.0);
    // The gain, sample to sample, never jumps.
    const auto gainDb = [&](size_t n) { return 20 * std::log10(double(shortWord.samples[n]) / original.samples[n]); };
    double largestStepDb = 0;
    for (size_t n = 1; n < shortWord.samples.size(); ++n)
        if (std::abs(original.samples[n]) > 0.01 && std::abs(original.samples[n - 1]) > 0.01)
            largestStepDb = std::max(largestStepDb, std::abs(gainDb(n) - gainDb(n - 1)));
    EXPECT_LT(largestStepDb, 0.05);
}
