/*
 * Turns a moment and phrase tokens into the files to play and the sentence they say. Time and Date
 * only build the token list; Of has ExpandTokens make a playlist of paths separated by "|", then
 * looks up each file's words in the table.
 */
#include "SpokenAnnouncement.h"

#include "Dtunit.h"
#include "PhraseTable.h"
#include "VoiceFiles.h"

std::optional<SpokenAnnouncement> SpokenAnnouncement::Of(const PhraseTable& table, QStringList tokens)
{
    QString playlist;
    if (!ExpandTokens(tokens, playlist))
        return std::nullopt;
    SpokenAnnouncement spoken;
    QStringList words;
    for (const QString& entry : playlist.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString file = VoiceFiles::NameInPath(entry);
        const QString name = file.endsWith(QLatin1String(".wav")) ? file.chopped(4) : file;
        const QString said = table.Words(name);
        // One file without words gives up the whole announcement, so text and names can't fall out
        // of step.
        if (said.isEmpty())
            return std::nullopt;
        spoken.names << name;
        // Taken before the file's own words are appended: files of one, two and one words start at
        // 1, 2 and 4.
        spoken.firstWord.push_back(int(words.size()) + 1);
        const QStringList own = said.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        spoken.wordCount.push_back(int(own.size()));
        words << own;
    }
    spoken.text = words.join(QLatin1Char(' '));
    return spoken;
}

std::optional<SpokenAnnouncement> SpokenAnnouncement::Time(const PhraseTable& table, int hour, int minute)
{
    // The date is a fixed valid one, as the tokens ask for the time alone; 7:05 gives "01.01.2001
    // 07:05:00".
    const QString moment =
        QStringLiteral("01.01.2001 %1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    return Of(table, {moment, QStringLiteral("NOW"), QStringLiteral("HOUR"), QStringLiteral("MINUTE")});
}

std::optional<SpokenAnnouncement> SpokenAnnouncement::Date(const PhraseTable& table, int year, int month, int day)
{
    // Noon likewise just completes the moment.
    const QString moment = QStringLiteral("%1.%2.%3 12:00:00")
                               .arg(day, 2, 10, QLatin1Char('0'))
                               .arg(month, 2, 10, QLatin1Char('0'))
                               .arg(year, 4, 10, QLatin1Char('0'));
    return Of(table, {moment, QStringLiteral("TODAY"), QStringLiteral("WEEKDAY"), QStringLiteral("DAY"),
                      QStringLiteral("MONTH"), QStringLiteral("YEAR")});
}
