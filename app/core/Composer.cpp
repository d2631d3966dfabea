/*
 * Turns a moment and the settings' slots into a "|"-joined playlist, and a playlist back into
 * words. Playlist hands what SpokenPart returns to JoinPlaylist; SpokenPart gathers a token per
 * filled slot and has them all expanded in one call. Nothing is remembered between calls.
 */
#include "Composer.h"

#include "ChoiceLists.h"
#include "Dtunit.h"
#include "VoiceFiles.h"
#include "VoiceWords.h"

namespace Composer {

QString SlotToken(int itemIndex)
{
    static const QStringList phrases = {
        QString(),
        QStringLiteral("TODAY"),
        QStringLiteral("NOW"),
        QStringLiteral("YEAR"),
        QStringLiteral("MONTH"),
        QStringLiteral("DAY"),
        QStringLiteral("WEEKDAY"),
        QStringLiteral("HOUR"),
        QStringLiteral("MINUTE"),
    };
    // Item 0 passes this test too and yields the empty token.
    if (itemIndex >= 0 && itemIndex < phrases.size())
        return phrases[itemIndex];
    // Items past the nine phrases are chimes counted from zero: item 9 asks for ChimeName(0).
    if (itemIndex >= phrases.size() && itemIndex < ChoiceLists::SlotItemCount)
        return VoiceFiles::Path(VoiceFiles::ChimeName(int(itemIndex - phrases.size())));
    return QString();
}

void AddSlotToken(int itemIndex, QStringList& tokens)
{
    const QString token = SlotToken(itemIndex);
    if (!token.isEmpty())
        tokens.append(token);
}

QString SpokenPart(const SSettings& settings, TDateTime moment)
{
    QStringList tokens;
    // The timestamp precedes the slots' tokens, so the list holds one entry even when every slot
    // is empty.
    tokens.append(DateTime::FormatTimestamp(moment));
    for (const int item : settings.Slots)
        AddSlotToken(item, tokens);
    QString spoken;
    ExpandTokens(tokens, spoken);
    return spoken;
}

QString JoinPlaylist(bool alarm, const QString& alarmFile, const QString& prefix, const QString& spoken)
{
    // Built from the back, so the alarm's file ends up first: "a", "p" and "s" give "a|p|s".
    QString playlist = spoken;
    if (!prefix.isEmpty())
        playlist = prefix + QLatin1Char('|') + playlist;
    if (alarm)
        playlist = alarmFile + QLatin1Char('|') + playlist;
    return playlist;
}

QString Playlist(const SSettings& settings, bool alarm, const QString& prefix, TDateTime moment)
{
    return JoinPlaylist(alarm, settings.File, prefix, SpokenPart(settings, moment));
}

QStringList SpokenWords(const QString& playlist)
{
    QStringList words;
    for (const QString& entry : playlist.split(QLatin1Char('|')))
        words << VoiceWords::Of(VoiceFiles::NameInPath(entry));
    return words;
}

} // namespace Composer
