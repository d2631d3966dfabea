#pragma once

#include <cstddef>

struct WordSound;

// The edits that make a word join the next like one sentence: cuts moved to
// quiet points, silence at the ends shortened, the edges faded, the level set.
namespace WordShaper {

// Long enough that the fade alone rises by no more than 20 dB a millisecond;
// a sound that rises fast under it is given a longer one.
constexpr double FadeSeconds = 0.006;
constexpr double LongestFadeSeconds = 0.060;
// Silence a word keeps at each end: two joined words sound as in a sentence.
constexpr double KeptSilenceSeconds = 0.008;

// The frame within radiusSeconds of `frame` where a 1 ms window holds the least energy.
size_t QuietestNear(const WordSound& sound, size_t frame, double radiusSeconds);

struct Trimmed {
    double leading = 0; // seconds removed
    double trailing = 0;
};
// Shortens the silence at the start to keptLeading and at the end to keptTrailing.
Trimmed TrimSilence(WordSound& sound, double keptLeading = KeptSilenceSeconds,
                    double keptTrailing = KeptSilenceSeconds);
// For a word that starts with a voiceless stop: the first silence that
// begins within withinSeconds is the stop's closure; it becomes `seconds` of
// zeros, and what lay before it (the last of the word before, where the
// synthesiser's units overlap) goes.
void SetClosure(WordSound& sound, double seconds, double withinSeconds = 0.040);

// Fades both ends in and out from where the sound begins and ends (the first
// and last samples above -60 dBFS: the word is at its final level), evenly
// in decibels from -60 dB (a raised cosine on the decibel scale), so that no
// millisecond jumps out as a click however loud the sound under the fade.
void FadeEdges(WordSound& sound, double inSeconds, double outSeconds);
// FadeEdges, each fade as long as it takes for its end not to start or end
// abruptly as the word is stored, in 16 bits at its level (up to LongestFadeSeconds),
// and no shorter than shortestSeconds. Returns the lengths of the two fades, in seconds.
struct Fades {
    double in = 0;
    double out = 0;
};
Fades FadeUntilSmooth(WordSound& sound, double shortestSeconds = 0);

void ApplyGain(WordSound& sound, double decibels);
// startDb louder where the word's sound starts and endDb where it ends,
// blended between (EdgeBlend), the edges being where its 10 ms steps come
// within 20 dB of its loudest, as the level of a join is read.
void ApplyEdgeGains(WordSound& sound, double startDb, double endDb);

} // namespace WordShaper
