#include "LibraryCheck.h"

#include "SampleFormat.h"
#include "VoiceLayers.h"
#include "VoiceWords.h"
#include "WordEdges.h"
#include "WordSound.h"

#include <QList>
#include <QMap>
#include <QPair>

namespace {

// Longer than any word of the library keeps: heard as a pause in the sentence.
constexpr double LongSilenceSeconds = 0.040;
// A word that starts with a voiceless stop keeps the stop's closure, silence
// that speech has before it too (50-90 ms in whole sentences): not a pause.
constexpr double LongestClosureSeconds = 0.120;
const QString StopLetters = QStringLiteral("пткцч");

double LongestLeadingSilence(const QString& name)
{
    const QString words = VoiceWords::Of(name);
    return !words.isEmpty() && StopLetters.contains(words.front()) ? LongestClosureSeconds : LongSilenceSeconds;
}

QStringList EdgeNotes(const QString& name, const QString& path)
{
    QString error;
    const std::optional<WordSound> sound = WordSound::Load(path, error);
    if (!sound)
        return {};
    const WordEdges edges = WordEdges::Measure(*sound);
    QStringList notes;
    if (edges.AbruptStart())
        notes << QStringLiteral("%1 starts abruptly (%2 dBFS within its first millisecond): it clicks")
                     .arg(name)
                     .arg(edges.startPeakDb, 0, 'f', 1);
    if (edges.AbruptEnd())
        notes << QStringLiteral("%1 ends abruptly (%2 dBFS within its last millisecond): it clicks")
                     .arg(name)
                     .arg(edges.endPeakDb, 0, 'f', 1);
    if (edges.leadingSilence > LongestLeadingSilence(name))
        notes << QStringLiteral("%1 begins with %2 ms of silence").arg(name).arg(qRound(edges.leadingSilence * 1000));
    if (edges.trailingSilence > LongSilenceSeconds)
        notes << QStringLiteral("%1 ends with %2 ms of silence").arg(name).arg(qRound(edges.trailingSilence * 1000));
    return notes;
}

} // namespace

LibraryCheck::Result LibraryCheck::Run(VoiceLayers& layers, const QStringList& names)
{
    Result result;
    const QStringList folders = layers.Folders();
    const std::vector<VoiceLayer::State> states = layers.States();
    for (size_t layer = 0; layer < states.size(); ++layer) {
        if (states[layer] == VoiceLayer::State::Unreadable)
            result.problems << QStringLiteral("cannot read: %1 (skipped)").arg(folders[int(layer)]);
    }

    QList<QPair<QString, SampleFormat>> decoded;
    QMap<SampleFormat, int> counts;
    for (const QString& name : names) {
        ++result.checked;
        // Found as the player finds it, so a file whose name differs only in case counts.
        const VoiceLayers::Found found = layers.Find(name);
        if (found.path.isEmpty()) {
            result.problems << QStringLiteral("missing: %1").arg(name);
            continue;
        }
        if (found.layer < folders.size() - 1)
            result.origins << QStringLiteral("%1 from %2").arg(name, folders[found.layer]);
        QString error;
        const std::optional<SampleFormat> format = SampleFormat::Decode(found.path, error);
        if (!format) {
            result.problems << QStringLiteral("cannot decode: %1 (%2)").arg(name, error);
            continue;
        }
        decoded << qMakePair(name, *format);
        ++counts[*format];
        if (!name.startsWith(QLatin1String("bell")))
            result.edges << EdgeNotes(name, found.path);
    }
    if (decoded.isEmpty())
        return result;

    // The most common format; on a tie, the one met first in the list.
    SampleFormat majority = decoded.first().second;
    for (const auto& entry : decoded)
        if (counts[entry.second] > counts[majority])
            majority = entry.second;
    result.format = majority.Describe();
    for (const auto& entry : decoded)
        if (entry.second != majority)
            result.problems << QStringLiteral("other format: %1 (%2)").arg(entry.first, entry.second.Describe());
    return result;
}
