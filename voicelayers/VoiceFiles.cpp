/*
 * Builds the voice library's file names, turns them into playlist paths and back, and recognises
 * them. The lists are made by the same functions that make single names, and the lookups in
 * StandInFor and IsLibraryName are filled from those lists, so a name added to a list is
 * recognised as well. The lists are in lower case, which is why both lower a name before looking
 * it up.
 */
#include "VoiceFiles.h"

#include <QRegularExpression>
#include <QSet>

namespace VoiceFiles {

namespace {

const QString Folder = QStringLiteral("voicelib");
const QChar Separator = QLatin1Char('\\');

QString Wav(const QString& stem)
{
    return stem + QStringLiteral(".wav");
}

} // namespace

QString FolderName()
{
    return Folder;
}

QString Path(const QString& name)
{
    return Folder + Separator + name;
}

QString NameInPath(const QString& path)
{
    const qsizetype nameStart = Folder.size() + 1;
    // The length is tested first, so that the index of the separator exists. Case is ignored for
    // the folder and kept in the result: "VOICELIB\BELL3.WAV" gives "BELL3.WAV".
    if (path.size() <= nameStart || path[Folder.size()] != Separator || !path.startsWith(Folder, Qt::CaseInsensitive))
        return QString();
    const QString name = path.mid(nameStart);
    // A further separator would mean a subfolder, and the result has to be a bare file name.
    if (name.contains(Separator) || name.contains(QLatin1Char('/')))
        return QString();
    return name;
}

QStringList FixedNames()
{
    QStringList names{QStringLiteral("today.wav"), QStringLiteral("now.wav")};
    for (int n = 0; n <= 20; ++n)
        names << Wav(QStringLiteral("c%1").arg(n));
    for (int n : {30, 40, 50})
        names << Wav(QStringLiteral("c%1").arg(n));
    names << QStringLiteral("c1f.wav") << QStringLiteral("c2f.wav");
    for (int n = 1; n <= 20; ++n)
        names << Wav(QStringLiteral("c%1d").arg(n));
    names << QStringLiteral("c30d.wav");
    names << QStringLiteral("chas.wav") << QStringLiteral("chasa.wav") << QStringLiteral("chasov.wav");
    names << QStringLiteral("minuta.wav") << QStringLiteral("minuti.wav") << QStringLiteral("minut.wav");
    for (int n = 1; n <= 7; ++n)
        names << Wav(QStringLiteral("d%1").arg(n));
    // Months are padded to two digits (m01), unlike the numbers and weekdays (c1, d1).
    for (int n = 1; n <= 12; ++n)
        names << Wav(QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0')));
    for (int n = 0; n < ChimeCount; ++n)
        names << ChimeName(n);
    return names;
}

QString ChimeName(int chime)
{
    return Wav(QStringLiteral("bell%1").arg(chime));
}

QString YearName(int year)
{
    // Padded to four digits, as IsLibraryName accepts exactly four: 987 becomes "y0987.wav".
    return Wav(QStringLiteral("y%1").arg(year, 4, 10, QLatin1Char('0')));
}

QStringList AllNames(int firstYear, int lastYear)
{
    QStringList names = FixedNames();
    for (int year = firstYear; year <= lastYear; ++year)
        names << YearName(year);
    return names;
}

QString MinuteName(int number)
{
    return Wav(QStringLiteral("c%1m").arg(number));
}

QStringList MinuteNames()
{
    // 1 and 2 have no minute name; their feminine forms c1f and c2f are among the fixed names.
    QStringList names{MinuteName(0)};
    for (int n = 3; n <= 20; ++n)
        names << MinuteName(n);
    for (int n : {30, 40, 50})
        names << MinuteName(n);
    return names;
}

QString NowName(int hour)
{
    return Wav(QStringLiteral("now%1").arg(hour));
}

QStringList NowNames()
{
    QStringList names;
    for (int hour = 0; hour < 24; ++hour)
        names << NowName(hour);
    return names;
}

QStringList PlaceNames()
{
    return MinuteNames() + NowNames();
}

QString StandInFor(const QString& name)
{
    // Built once, at the first call, and shared by later ones.
    static const QSet<QString> minutes = [] {
        const QStringList names = MinuteNames();
        return QSet<QString>(names.begin(), names.end());
    }();
    static const QSet<QString> nows = [] {
        const QStringList names = NowNames();
        return QSet<QString>(names.begin(), names.end());
    }();
    // The lowered copy serves the lookup alone; the result is cut from name itself. Dropping the
    // last five characters and putting back four removes the "m": "C20M.WAV" becomes "C20.WAV".
    const QString lower = name.toLower();
    // "c5m.wav" -> "c5.wav", "now5.wav" -> "now.wav", keeping the case of the rest.
    if (minutes.contains(lower))
        return name.left(name.size() - 5) + name.right(4);
    // The first three letters and the extension remain, so "NOW17.WAV" becomes "NOW.WAV". Plain
    // now.wav isn't in the set and gets an empty answer.
    if (nows.contains(lower))
        return name.left(3) + name.right(4);
    return QString();
}

bool IsLibraryName(const QString& name)
{
    static const QSet<QString> fixed = [] {
        QStringList names = FixedNames() + PlaceNames();
        return QSet<QString>(names.begin(), names.end());
    }();
    // Years are matched by pattern, since no list bounds them: any four digits pass.
    static const QRegularExpression year(QStringLiteral("^y[0-9]{4}\\.wav$"));
    const QString lower = name.toLower();
    return fixed.contains(lower) || year.match(lower).hasMatch();
}

} // namespace VoiceFiles
