#include "TakeChooser.h"

#include "PhraseTable.h"
#include "SpeechFrames.h"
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
constexpr size_t kMostCandidates = 16;
constexpr size_t kMostReferences = 40;
// A semitone of pitch at an edge weighs as much as a decibel of cepstral
// distance; a word 10 % longer or shorter as 1 dB.
constexpr double kPitchWeight = 1.0;
constexpr double kLengthWeight = 10.0;
constexpr double kEdgeSeconds = 0.05;
// The last sound of a word ending in a «ть» or «с» is its hiss, 3-7 kHz in
// the last 60 ms; a decibel of it missing weighs a fifth of one of cepstra,
// as it is a small part of the word.
constexpr double kFinalSeconds = 0.06;
constexpr double kFinalWeight = 0.2;
// Silence is what lies 30 dB below the sentence, as in WordEdges.
constexpr double kSilenceBelowSentenceDb = 30;
// Letters of the voiceless stops and affricates: the words they start keep
// the silence of the stop's closure.
const QString kStops = QStringLiteral("пткцч");

struct Measured {
    std::vector<SpeechFrames::Cepstrum> cepstra;
    double finalHissDb = 0;
    double startPitch = 0, endPitch = 0;
    double levelDb = -200;
    double closure = 0;
    double seconds = 0;
};

struct Scores {
    double total = 0, cepstral = 0, pitch = 0, length = 0, hiss = 0;
    void Add(const Scores& s, double weight)
    {
        total += weight * s.total;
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
    s.total = s.cepstral + kPitchWeight * s.pitch + kLengthWeight * s.length + kFinalWeight * s.hiss;
    return s;
}

} // namespace

std::vector<Choice> Choose(const PhraseTable& table, const std::vector<Take>& takes, double keptTrailing,
                           QString& error)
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
        const double silence = WordEdges::Measure(*sound).rmsDb - kSilenceBelowSentenceDb;
        for (size_t i : takesOfWave[waves[qsizetype(w)]]) {
            const Take& take = takes[i];
            const size_t begin = frames.FrameAt(take.start), end = std::max(begin + 1, frames.FrameAt(take.end));
            Measured& m = measured[i];
            m.cepstra = frames.Cepstra(begin, end);
            m.startPitch = frames.EdgePitchHz(begin, end, false, kEdgeSeconds);
            m.endPitch = frames.EdgePitchHz(begin, end, true, kEdgeSeconds);
            m.levelDb = frames.LevelDb(begin, end);
            m.closure = WordEdges::SilenceAround(*sound, sound->FramesIn(take.start), silence);
            m.seconds = std::max(0.01, take.end - take.start);
            m.finalHissDb = frames.FinalHissDb(begin, end, kFinalSeconds);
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
    std::vector<Choice> choices(size_t(names.size()));
    ParallelFor(size_t(names.size()), [&](size_t n) {
        const std::vector<size_t>& all = takesOfName[names[qsizetype(n)]];
        std::vector<size_t> references;
        for (size_t i : Spread(all.size(), kMostReferences))
            references.push_back(all[i]);
        size_t best = all.front();
        Scores bestScores;
        bestScores.total = std::numeric_limits<double>::infinity();
        size_t tried = 0;
        for (size_t c : Spread(all.size(), kMostCandidates)) {
            const size_t candidate = all[c];
            // A take is not judged by the sentence it was cut from.
            QHash<QString, std::vector<size_t>> byRole;
            for (size_t r : references)
                if (takes[r].wave != takes[candidate].wave || references.size() == 1)
                    byRole[takes[r].next].push_back(r);
            ++tried;
            if (byRole.isEmpty())
                continue;
            Scores sum;
            for (const std::vector<size_t>& role : byRole)
                for (size_t r : role)
                    sum.Add(Compare(measured[candidate], measured[r]), 1.0 / double(role.size() * byRole.size()));
            choices[n].tried << QStringLiteral("%1 %2-%3: %4 (cepstra %5, pitch %6, length %7, hiss %8)")
                                    .arg(takes[candidate].wave)
                                    .arg(takes[candidate].start, 0, 'f', 3)
                                    .arg(takes[candidate].end, 0, 'f', 3)
                                    .arg(sum.total, 0, 'f', 2)
                                    .arg(sum.cepstral, 0, 'f', 2)
                                    .arg(sum.pitch, 0, 'f', 2)
                                    .arg(sum.length, 0, 'f', 3)
                                    .arg(sum.hiss, 0, 'f', 1);
            if (sum.total < bestScores.total) {
                bestScores = sum;
                best = candidate;
            }
        }
        Choice& choice = choices[n];
        choice.take = takes[best];
        std::vector<double> gains, closures;
        for (size_t r : references) {
            gains.push_back(measured[r].levelDb - measured[best].levelDb);
            closures.push_back(measured[r].closure);
        }
        choice.gainDb = Median(gains);
        const QString words = table.Words(names[qsizetype(n)]);
        // The word before keeps a little silence at its end, which the closure includes.
        if (!words.isEmpty() && kStops.contains(words.front()))
            choice.leadSeconds = std::max(0.0, Median(closures) - keptTrailing);
        if (std::isfinite(bestScores.total))
            choice.why = QStringLiteral("best of %1 takes against %2 sentences: %3 (cepstra %4 dB, pitch at the "
                                        "edges %5 semitones, length %6 %, final hiss %7 dB)")
                             .arg(tried)
                             .arg(references.size())
                             .arg(bestScores.total, 0, 'f', 2)
                             .arg(bestScores.cepstral, 0, 'f', 2)
                             .arg(bestScores.pitch, 0, 'f', 2)
                             .arg(100 * (std::exp(bestScores.length) - 1), 0, 'f', 1)
                             .arg(bestScores.hiss, 0, 'f', 1);
        else
            choice.why = QStringLiteral("the only take");
    });
    return choices;
}

} // namespace TakeChooser
