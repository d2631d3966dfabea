#include "TakeChooser.h"

#include "JoinSteps.h"
#include "PhraseTable.h"
#include "SpeechFrames.h"
#include "VoiceFiles.h"
#include "WordEdges.h"
#include "WordSound.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace TakeChooser {

namespace {

// At most this many takes of a word are tried, each against at most this many sentences.
constexpr size_t MostCandidates = 16;
constexpr size_t MostReferences = 40;
// A semitone of pitch at an edge, or of the pitch step to a neighbour, weighs
// as much as a decibel of cepstral distance; a decibel of the level step to a
// neighbour 0.3 of that; a word 10 % longer or shorter as 1 dB.
constexpr double PitchWeight = 1.0;
constexpr double LevelStepWeight = 0.3;
constexpr double WithinLoudestDb = 20;
// Rounds of choosing each word again beside its neighbours' takes.
constexpr int ChoosingRounds = 3;
constexpr double LengthWeight = 10.0;
constexpr double EdgeSeconds = 0.05;
// The last sound of a word ending in a «ть» or «с» is its hiss, 3-7 kHz in
// the last 60 ms; a decibel of it missing weighs a fifth of one of cepstra,
// as it is a small part of the word.
constexpr double FinalSeconds = 0.06;
constexpr double FinalWeight = 0.2;
// A word said apart for one place must be this much closer to the sentences there.
constexpr double ClearlyBetter = 0.85;
// A word's edge is made louder or quieter than the rest of it by at most this.
constexpr double MostEdgeDb = 6;
// Silence is what lies 30 dB below the sentence, as in WordEdges.
constexpr double SilenceBelowSentenceDb = 30;
// Letters of the voiceless stops and affricates: the words they start keep
// the silence of the stop's closure.
const QString StopLetters = QStringLiteral("пткцч");

struct Measured {
    std::vector<SpeechFrames::Cepstrum> cepstra;
    double finalHissDb = 0;
    double startPitch = 0, endPitch = 0;
    double levelDb = -200;
    double startLevelDb = -200, endLevelDb = -200;
    double closure = 0;
    double seconds = 0;
};

struct Scores {
    double total = 0, cepstral = 0, pitch = 0, length = 0, hiss = 0, level = 0;
    void Add(const Scores& s, double weight)
    {
        total += weight * s.total;
        level += weight * s.level;
        cepstral += weight * s.cepstral;
        pitch += weight * s.pitch;
        length += weight * s.length;
        hiss += weight * s.hiss;
    }
};

void ParallelFor(size_t count, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    const size_t workers = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (size_t t = 0; t < workers; ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < count;)
                work(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

double Semitones(double a, double b)
{
    return a > 0 && b > 0 ? 12 * std::log2(a / b) : 0;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// count indices spread evenly over 0 .. n - 1.
std::vector<size_t> Spread(size_t n, size_t most)
{
    std::vector<size_t> picked;
    const size_t count = std::min(n, most);
    for (size_t i = 0; i < count; ++i)
        picked.push_back(i * n / count);
    return picked;
}

Scores Compare(const Measured& take, const Measured& reference)
{
    Scores s;
    s.cepstral = CepstralDistance(take.cepstra, reference.cepstra);
    int edges = 0;
    for (const auto& [a, b] : {std::pair{take.startPitch, reference.startPitch}, {take.endPitch, reference.endPitch}})
        if (a > 0 && b > 0) {
            s.pitch += std::abs(Semitones(a, b));
            ++edges;
        }
    if (edges)
        s.pitch /= edges;
    s.length = std::abs(std::log(take.seconds / reference.seconds));
    // Said more clearly than in a sentence, a final consonant is careful
    // speech; swallowed, the word loses its ending («пя» for «пять»).
    s.hiss = std::max(0.0, reference.finalHissDb - take.finalHissDb);
    s.total = s.cepstral + PitchWeight * s.pitch + LengthWeight * s.length + FinalWeight * s.hiss;
    return s;
}

} // namespace

std::vector<Choice> Choose(const PhraseTable& table, const std::vector<Take>& takes, double keptTrailing,
                           std::vector<Choice>& dropped, QString& error)
{
    // Each sentence is read and analysed once, for all the words it holds.
    QStringList waves;
    QHash<QString, std::vector<size_t>> takesOfWave;
    for (size_t i = 0; i < takes.size(); ++i) {
        if (!takesOfWave.contains(takes[i].wave))
            waves << takes[i].wave;
        takesOfWave[takes[i].wave].push_back(i);
    }
    std::vector<Measured> measured(takes.size());
    QMutex failure;
    ParallelFor(size_t(waves.size()), [&](size_t w) {
        QString loadError;
        std::optional<WordSound> sound = WordSound::Load(waves[qsizetype(w)], loadError);
        if (!sound) {
            QMutexLocker lock(&failure);
            error = QStringLiteral("%1: %2").arg(waves[qsizetype(w)], loadError);
            return;
        }
        std::vector<float> mono(sound->Frames());
        for (size_t f = 0; f < mono.size(); ++f)
            mono[f] = sound->samples[f * size_t(sound->channels)];
        const SpeechFrames frames = SpeechFrames::Analyse(mono.data(), mono.size(), sound->rate);
        const double silence = WordEdges::Measure(*sound).rmsDb - SilenceBelowSentenceDb;
        for (size_t i : takesOfWave[waves[qsizetype(w)]]) {
            const Take& take = takes[i];
            const size_t begin = frames.FrameAt(take.start), end = std::max(begin + 1, frames.FrameAt(take.end));
            Measured& m = measured[i];
            m.cepstra = frames.Cepstra(begin, end);
            m.startPitch = frames.EdgePitchHz(begin, end, false, EdgeSeconds);
            m.endPitch = frames.EdgePitchHz(begin, end, true, EdgeSeconds);
            m.levelDb = frames.LevelDb(begin, end);
            m.startLevelDb = frames.EdgeLevelDb(begin, end, false, EdgeSeconds, WithinLoudestDb);
            m.endLevelDb = frames.EdgeLevelDb(begin, end, true, EdgeSeconds, WithinLoudestDb);
            m.closure = WordEdges::SilenceAround(*sound, sound->FramesIn(take.start), silence);
            m.seconds = std::max(0.01, take.end - take.start);
            m.finalHissDb = frames.FinalHissDb(begin, end, FinalSeconds);
        }
    });
    if (!error.isEmpty())
        return {};

    QStringList names;
    QHash<QString, std::vector<size_t>> takesOfName;
    for (size_t i = 0; i < takes.size(); ++i) {
        if (!takesOfName.contains(takes[i].name))
            names << takes[i].name;
        takesOfName[takes[i].name].push_back(i);
    }
    const size_t count = size_t(names.size());
    QHash<QString, size_t> indexOf;
    for (size_t n = 0; n < count; ++n)
        indexOf.insert(names[qsizetype(n)], n);

    // The takes beside each take in its sentence. Two files may be cut from
    // the same words (the word for now and the one for now before this
    // hour): the neighbour is the one said for that place, which plays there.
    std::vector<long> before(takes.size(), -1), after(takes.size(), -1);
    const auto forThePlace = [&](size_t t) {
        return !VoiceFiles::StandInFor(takes[t].name + QStringLiteral(".wav")).isEmpty();
    };
    for (auto wave = takesOfWave.begin(); wave != takesOfWave.end(); ++wave) {
        std::vector<size_t> inOrder = wave.value();
        std::sort(inOrder.begin(), inOrder.end(), [&](size_t a, size_t b) {
            return takes[a].start != takes[b].start ? takes[a].start < takes[b].start : forThePlace(a) > forThePlace(b);
        });
        // The first of each run of takes that start together stands for the run.
        std::vector<size_t> runStart;
        for (size_t k = 0; k < inOrder.size(); ++k)
            if (k == 0 || takes[inOrder[k]].start != takes[inOrder[k - 1]].start)
                runStart.push_back(k);
        for (size_t run = 0; run < runStart.size(); ++run) {
            const size_t end = run + 1 < runStart.size() ? runStart[run + 1] : inOrder.size();
            for (size_t k = runStart[run]; k < end; ++k) {
                if (run > 0)
                    before[inOrder[k]] = long(inOrder[runStart[run - 1]]);
                if (run + 1 < runStart.size())
                    after[inOrder[k]] = long(inOrder[runStart[run + 1]]);
            }
        }
    }

    // Per word: the takes tried, the sentences they are judged by, and what
    // does not depend on the neighbours' takes, measured once.
    std::vector<std::vector<size_t>> candidatesOf(count), referencesOf(count);
    std::vector<std::vector<Scores>> alone(count);
    std::vector<std::vector<double>> gainOf(count);
    // What brings a take to the level its edges have in the sentences.
    const auto gainFor = [&](size_t take, const std::vector<size_t>& references) {
        std::vector<double> gains;
        for (size_t r : references) {
            gains.push_back(measured[r].startLevelDb - measured[take].startLevelDb);
            gains.push_back(measured[r].endLevelDb - measured[take].endLevelDb);
        }
        return Median(gains);
    };
    ParallelFor(count, [&](size_t n) {
        const std::vector<size_t>& all = takesOfName[names[qsizetype(n)]];
        for (size_t i : Spread(all.size(), MostReferences))
            referencesOf[n].push_back(all[i]);
        for (size_t i : Spread(all.size(), MostCandidates)) {
            candidatesOf[n].push_back(all[i]);
            gainOf[n].push_back(gainFor(all[i], referencesOf[n]));
            for (size_t r : referencesOf[n])
                alone[n].push_back(Compare(measured[all[i]], measured[r]));
        }
    });

    std::vector<size_t> chosen(count, 0); // index into candidatesOf
    const auto takeOf = [&](size_t n) { return candidatesOf[n][chosen[n]]; };
    const auto gainOfChosen = [&](size_t n) { return gainOf[n][chosen[n]]; };
    // A take against the sentences of a word, every role of the word alike
    // (the word after it: «часов», «минут», …); a take is not judged by the
    // sentence it was cut from. From the second round on, the pitch and the
    // level of its edges count as steps to its neighbours' takes against the
    // steps of the sentence.
    const auto scoreOf = [&](size_t n, size_t take, double gain, const Scores* base, bool beside) {
        const std::vector<size_t>& references = referencesOf[n];
        QHash<QString, std::vector<size_t>> byRole;
        for (size_t k = 0; k < references.size(); ++k)
            if (takes[references[k]].wave != takes[take].wave || references.size() == 1)
                byRole[takes[references[k]].next].push_back(k);
        Scores sum;
        if (byRole.isEmpty()) {
            sum.total = std::numeric_limits<double>::infinity();
            return sum;
        }
        const Measured& c = measured[take];
        for (const std::vector<size_t>& role : byRole)
            for (size_t k : role) {
                const size_t r = references[k];
                Scores one = base ? base[k] : Compare(c, measured[r]);
                if (beside) {
                    double pitch = 0, level = 0;
                    int pitches = 0, levels = 0;
                    for (const bool isBefore : {true, false}) {
                        const long neighbour = isBefore ? before[r] : after[r];
                        const auto m = neighbour < 0 ? indexOf.end() : indexOf.find(takes[size_t(neighbour)].name);
                        if (m == indexOf.end())
                            continue;
                        const Measured& there = measured[size_t(neighbour)];
                        const Measured& theirs = measured[takeOf(m.value())];
                        const double theirGain = gainOfChosen(m.value());
                        const double joinedPitch = isBefore ? Semitones(c.startPitch, theirs.endPitch)
                                                            : Semitones(theirs.startPitch, c.endPitch);
                        const double sentencePitch = isBefore ? Semitones(measured[r].startPitch, there.endPitch)
                                                              : Semitones(there.startPitch, measured[r].endPitch);
                        const bool voiced = isBefore ? c.startPitch > 0 && theirs.endPitch > 0
                                                           && measured[r].startPitch > 0 && there.endPitch > 0
                                                     : c.endPitch > 0 && theirs.startPitch > 0
                                                           && measured[r].endPitch > 0 && there.startPitch > 0;
                        if (voiced) {
                            pitch += std::abs(joinedPitch - sentencePitch);
                            ++pitches;
                        }
                        const double joinedLevel = isBefore ? c.startLevelDb + gain - theirs.endLevelDb - theirGain
                                                            : theirs.startLevelDb + theirGain - c.endLevelDb - gain;
                        const double sentenceLevel = isBefore ? measured[r].startLevelDb - there.endLevelDb
                                                              : there.startLevelDb - measured[r].endLevelDb;
                        level += std::abs(joinedLevel - sentenceLevel);
                        ++levels;
                    }
                    one.pitch = pitches ? pitch / pitches : 0;
                    one.level = levels ? level / levels : 0;
                    one.total = one.cepstral + PitchWeight * one.pitch + LengthWeight * one.length
                                + FinalWeight * one.hiss + LevelStepWeight * one.level;
                }
                sum.Add(one, 1.0 / double(role.size() * byRole.size()));
            }
        return sum;
    };
    const auto best = [&](size_t n, bool beside, std::vector<Scores>* all) {
        size_t pick = 0;
        double lowest = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < candidatesOf[n].size(); ++i) {
            const Scores sum =
                scoreOf(n, candidatesOf[n][i], gainOf[n][i], alone[n].data() + i * referencesOf[n].size(), beside);
            if (all)
                all->push_back(sum);
            if (sum.total < lowest) {
                lowest = sum.total;
                pick = i;
            }
        }
        return pick;
    };
    // First each word alone, then again and again beside its neighbours' takes.
    for (int round = 0; round < ChoosingRounds; ++round) {
        std::vector<size_t> next(count);
        ParallelFor(count, [&](size_t n) { next[n] = best(n, round > 0, nullptr); });
        chosen = next;
    }

    std::vector<Choice> choices(count);
    std::vector<Scores> bestOf(count);
    ParallelFor(count, [&](size_t n) {
        std::vector<Scores> all;
        best(n, ChoosingRounds > 1, &all);
        const size_t pick = chosen[n];
        bestOf[n] = all[pick];
        Choice& choice = choices[n];
        for (size_t i = 0; i < candidatesOf[n].size(); ++i) {
            const Take& t = takes[candidatesOf[n][i]];
            choice.tried << QStringLiteral("%1 %2-%3: %4 (cepstra %5, pitch %6, level %7, length %8, hiss %9)")
                                .arg(t.wave)
                                .arg(t.start, 0, 'f', 3)
                                .arg(t.end, 0, 'f', 3)
                                .arg(all[i].total, 0, 'f', 2)
                                .arg(all[i].cepstral, 0, 'f', 2)
                                .arg(all[i].pitch, 0, 'f', 2)
                                .arg(all[i].level, 0, 'f', 2)
                                .arg(all[i].length, 0, 'f', 3)
                                .arg(all[i].hiss, 0, 'f', 1);
        }
        const size_t take = takeOf(n);
        choice.take = takes[take];
        choice.gainDb = gainOfChosen(n);
        std::vector<double> closures;
        for (size_t r : referencesOf[n])
            closures.push_back(measured[r].closure);
        const QString words = table.Words(names[qsizetype(n)]);
        // The word before keeps a little silence at its end, which the closure includes.
        if (!words.isEmpty() && StopLetters.contains(words.front()))
            choice.leadSeconds = std::max(0.0, Median(closures) - keptTrailing);
        const Scores& b = bestOf[n];
        if (std::isfinite(b.total))
            choice.why = QStringLiteral("best of %1 takes against %2 sentences: %3 (cepstra %4 dB, pitch %5 semitones, "
                                        "level step %6 dB, length %7 %, final hiss %8 dB)")
                             .arg(candidatesOf[n].size())
                             .arg(referencesOf[n].size())
                             .arg(b.total, 0, 'f', 2)
                             .arg(b.cepstral, 0, 'f', 2)
                             .arg(b.pitch, 0, 'f', 2)
                             .arg(b.level, 0, 'f', 2)
                             .arg(100 * (std::exp(b.length) - 1), 0, 'f', 1)
                             .arg(b.hiss, 0, 'f', 1);
        else
            choice.why = QStringLiteral("the only take");
    });

    // A word said apart where it stands before another (a number before the
    // word for minutes) is kept only where it sounds clearly more like the
    // sentences there than the word's own take; elsewhere that take stands in.
    std::vector<Choice> kept;
    std::vector<size_t> keptTakes, keptNames;
    for (size_t n = 0; n < size_t(names.size()); ++n) {
        const QString standInFile = VoiceFiles::StandInFor(names[qsizetype(n)] + QStringLiteral(".wav"));
        const QString standIn = standInFile.isEmpty() ? QString() : standInFile.chopped(4);
        const qsizetype own = standIn.isEmpty() ? -1 : names.indexOf(standIn);
        if (own < 0 || !std::isfinite(bestOf[n].total)) {
            kept.push_back(choices[n]);
            keptTakes.push_back(takeOf(n));
            keptNames.push_back(n);
            continue;
        }
        const size_t standInTake = takeOf(size_t(own));
        const Scores there = scoreOf(n, standInTake, gainOfChosen(size_t(own)), nullptr, ChoosingRounds > 1);
        const bool better = bestOf[n].total < ClearlyBetter * there.total;
        choices[n].why +=
            QStringLiteral("; %1's own take there: %2 (final hiss %3 dB): %4")
                .arg(standIn)
                .arg(there.total, 0, 'f', 2)
                .arg(there.hiss, 0, 'f', 1)
                .arg(better ? QStringLiteral("kept") : QStringLiteral("left out, %1 stands in").arg(standIn));
        if (better) {
            kept.push_back(choices[n]);
            keptTakes.push_back(takeOf(n));
            keptNames.push_back(n);
        } else {
            dropped.push_back(choices[n]);
        }
    }

    // The kept takes, joined as the clock plays them (a minute name left out
    // as its number), step in level at their edges as the sentences do once
    // each edge is made a little louder or quieter.
    QHash<QString, size_t> fileOf;
    for (size_t c = 0; c < kept.size(); ++c)
        fileOf.insert(kept[c].take.name, c);
    const auto playedAs = [&](const QString& name) -> long {
        if (fileOf.contains(name))
            return long(fileOf.value(name));
        const QString standIn = VoiceFiles::StandInFor(name + QStringLiteral(".wav"));
        return !standIn.isEmpty() && fileOf.contains(standIn.chopped(4)) ? long(fileOf.value(standIn.chopped(4))) : -1;
    };
    constexpr double silent = -150;
    std::vector<JoinSteps::Join> joins;
    for (size_t r = 0; r < takes.size(); ++r) {
        const long left = playedAs(takes[r].name), right = after[r] < 0 ? -1 : playedAs(takes[size_t(after[r])].name);
        if (left < 0 || right < 0)
            continue;
        const Measured &l = measured[keptTakes[size_t(left)]], &rt = measured[keptTakes[size_t(right)]];
        const Measured &here = measured[r], &next = measured[size_t(after[r])];
        if (std::min({l.endLevelDb, rt.startLevelDb, here.endLevelDb, next.startLevelDb}) > silent)
            joins.push_back({size_t(left), size_t(right),
                             rt.startLevelDb + kept[size_t(right)].gainDb - l.endLevelDb - kept[size_t(left)].gainDb,
                             next.startLevelDb - here.endLevelDb});
    }
    // Each edge is drawn, too, toward the level it has in the sentences.
    std::vector<JoinSteps::Change> anchors(kept.size());
    for (size_t c = 0; c < kept.size(); ++c) {
        const Measured& m = measured[keptTakes[c]];
        std::vector<double> starts, ends;
        for (size_t r : referencesOf[keptNames[c]])
            if (std::min(measured[r].startLevelDb, measured[r].endLevelDb) > silent) {
                starts.push_back(measured[r].startLevelDb);
                ends.push_back(measured[r].endLevelDb);
            }
        if (!starts.empty() && std::min(m.startLevelDb, m.endLevelDb) > silent)
            anchors[c] = {Median(starts) - m.startLevelDb - kept[c].gainDb,
                          Median(ends) - m.endLevelDb - kept[c].gainDb};
    }
    const std::vector<JoinSteps::Change> level = JoinSteps::Solve(joins, anchors, MostEdgeDb);
    for (size_t c = 0; c < kept.size(); ++c) {
        kept[c].startDb = level[c].start;
        kept[c].endDb = level[c].end;
        kept[c].why += QStringLiteral("; edges %1 / %2 dB to meet its neighbours")
                           .arg(level[c].start, 0, 'f', 1)
                           .arg(level[c].end, 0, 'f', 1);
    }
    if (!kept.empty())
        kept.front().why +=
            QStringLiteral("; the sentences' joins miss their level steps by %1 dB (%2 as cut)")
                .arg(JoinSteps::MeanMiss(joins, level), 0, 'f', 2)
                .arg(JoinSteps::MeanMiss(joins, std::vector<JoinSteps::Change>(kept.size())), 0, 'f', 2);
    return kept;
}

} // namespace TakeChooser
