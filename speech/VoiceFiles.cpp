/*
 * Spells the names of the voice recordings and lists the whole set for a range of years. The
 * number and word pieces that speech/Dtunit.cpp composes must stay within FixedNames, so a new
 * form there needs its name here too.
 */
#include "VoiceFiles.h"

namespace VoiceFiles {

namespace {

QString Wav(const QString& stem)
{
    return stem + QStringLiteral(".wav");
}

} // namespace

QString Path(const QString& name)
{
    return QStringLiteral("voicelib\\") + name;
}

QStringList FixedNames()
{
    QStringList names{QStringLiteral("today.wav"), QStringLiteral("now.wav")};
    for (int n = 0; n <= 20; ++n)
        names << Wav(QStringLiteral("c%1").arg(n));
    // The tens for minutes from 30 on; 30 also serves the 31st day.
    for (int n : {30, 40, 50})
        names << Wav(QStringLiteral("c%1").arg(n));
    names << QStringLiteral("c1f.wav") << QStringLiteral("c2f.wav");
    for (int n = 1; n <= 20; ++n)
        names << Wav(QStringLiteral("c%1d").arg(n));
    // 21 to 29 and 31 are spoken as a cardinal and an ordinal, so no other ordinal above 20 is
    // needed.
    names << QStringLiteral("c30d.wav");
    names << QStringLiteral("chas.wav") << QStringLiteral("chasa.wav") << QStringLiteral("chasov.wav");
    names << QStringLiteral("minuta.wav") << QStringLiteral("minuti.wav") << QStringLiteral("minut.wav");
    for (int n = 1; n <= 7; ++n)
        names << Wav(QStringLiteral("d%1").arg(n));
    for (int n = 1; n <= 12; ++n)
        names << Wav(QStringLiteral("m%1").arg(n, 2, 10, QLatin1Char('0')));
    for (int n = 0; n <= 9; ++n)
        names << Wav(QStringLiteral("bell%1").arg(n));
    return names;
}

QString YearName(int year)
{
    return Wav(QStringLiteral("y%1").arg(year, 4, 10, QLatin1Char('0')));
}

QStringList AllNames(int firstYear, int lastYear)
{
    QStringList names = FixedNames();
    // Both ends are included; a firstYear after lastYear adds nothing.
    for (int year = firstYear; year <= lastYear; ++year)
        names << YearName(year);
    return names;
}

} // namespace VoiceFiles
