#include "Composer.h"

#include "ChoiceLists.h"
#include "VoiceFiles.h"
#include "VoiceWords.h"

#include <QStringList>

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
    if (itemIndex >= 0 && itemIndex < phrases.size())
        return phrases[itemIndex];
    if (itemIndex >= phrases.size() && itemIndex < ChoiceLists::SlotItemCount)
        return VoiceFiles::Path(VoiceFiles::ChimeName(int(itemIndex - phrases.size())));
    return QString();
}

QString JoinPlaylist(bool alarm, const QString& alarmFile, const QString& prefix, const QString& spoken)
{
    QString playlist = spoken;
    if (!prefix.isEmpty())
        playlist = prefix + QLatin1Char('|') + playlist;
    if (alarm)
        playlist = alarmFile + QLatin1Char('|') + playlist;
    return playlist;
}

QStringList SpokenWords(const QString& playlist)
{
    QStringList words;
    for (const QString& entry : playlist.split(QLatin1Char('|')))
        words << VoiceWords::Of(VoiceFiles::NameInPath(entry));
    return words;
}

} // namespace Composer
