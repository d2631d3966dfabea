/*
 * Turns a moment and a list of phrase tokens into one "|"-separated playlist of recorded words.
 * ExpandTokens parses the moment from the first item, then sends each later one through
 * TokenToFiles, which picks the function for that part of the date or time. Each fragment carries
 * its own leading "|", so fragments join by plain concatenation and only the very first separator
 * has to be dropped at the end. No state is kept between calls.
 */
#include "Dtunit.h"

#include "TextCodec.h"
#include "VoiceFiles.h"

namespace {

QString Piece(const QString& name)
{
    return QLatin1Char('|') + VoiceFiles::Path(name);
}

QString Cardinal(int n)
{
    return Piece(QStringLiteral("c%1.wav").arg(n));
}

QString Ordinal(int n)
{
    return Piece(QStringLiteral("c%1d.wav").arg(n));
}

int HourOf(TDateTime moment)
{
    int hour, minute, second, msec;
    DateTime::DecodeTime(moment, hour, minute, second, msec);
    return hour;
}

int MinuteOf(TDateTime moment)
{
    int hour, minute, second, msec;
    DateTime::DecodeTime(moment, hour, minute, second, msec);
    return minute;
}

QString TokenToFiles(const QString& token, TDateTime moment)
{
    // An empty item adds nothing, not even a separator, so the playlist gets no empty entry from
    // it.
    if (token.isEmpty())
        return QString();
    if (token == QLatin1String("TODAY"))
        return Piece(QStringLiteral("today.wav"));
    if (token == QLatin1String("NOW"))
        return Piece(QStringLiteral("now.wav"));
    if (token == QLatin1String("YEAR"))
        return YearToFiles(moment);
    if (token == QLatin1String("MONTH"))
        return MonthToFiles(moment);
    if (token == QLatin1String("DAY"))
        return DayToFiles(moment);
    if (token == QLatin1String("WEEKDAY"))
        return WeekdayToFiles(moment);
    if (token == QLatin1String("HOUR"))
        return HourToFiles(moment);
    if (token == QLatin1String("MINUTE"))
        return MinuteToFiles(moment);
    // Anything unrecognised counts as a path and goes in without the voice library prefix that
    // Piece adds.
    return QLatin1Char('|') + token;
}

// Blanks and control characters, codes 0 to 32, at both ends.
QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // For text made up only of such characters this loop stops at the end, the next one does not
    // run, and the result is empty.
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool ExpandTokens(QStringList& tokens, QString& output)
{
    if (tokens.isEmpty())
        return false;
    // Must come before the matching below and in TokenToFiles, which compares with upper-case
    // names exactly.
    for (QString& token : tokens)
        token = TextCodec::UpperCase(token);
    TDateTime moment = 0;
    if (!DateTime::TryParseTimestamp(tokens.first(), moment))
        return false;

    QString playlist;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        // The word for now leads into the hour as it is said before that hour.
        qsizetype next = i + 1;
        // Empty items are silent, so NOW, "", HOUR still counts as NOW right before HOUR. Only the
        // lookahead skips them; HOUR is expanded on its own turn.
        while (next < tokens.size() && tokens[next].isEmpty())
            ++next;
        if (tokens[i] == QLatin1String("NOW") && next < tokens.size() && tokens[next] == QLatin1String("HOUR"))
            playlist += Piece(VoiceFiles::NowName(HourOf(moment)));
        else
            playlist += TokenToFiles(tokens[i], moment);
    }
    // Trims the outer ends of the whole playlist only; blanks beside an inner "|" stay.
    if (!playlist.isEmpty())
        playlist = TrimControls(playlist.mid(1));
    output = playlist;
    return true;
}

QString HourToFiles(TDateTime moment)
{
    const int h = HourOf(moment);
    // Hours above 20 are said as two numbers: 23 gives c20, c3 and then chasa.
    QString files = h <= 20 ? Cardinal(h) : Cardinal(20) + Cardinal(h - 20);
    if (h == 1 || h == 21)
        files += Piece(QStringLiteral("chas.wav"));
    else if ((h >= 2 && h <= 4) || h == 22 || h == 23)
        files += Piece(QStringLiteral("chasa.wav"));
    else
        files += Piece(QStringLiteral("chasov.wav"));
    return files;
}

QString MinuteToFiles(TDateTime moment)
{
    // The number right before the word for minutes is said as it is there.
    const auto beforeMinutes = [](int n) { return Piece(VoiceFiles::MinuteName(n)); };
    const int m = MinuteOf(moment);
    // Numbers said as one word followed by minut; this also takes out every multiple of ten, so
    // the last digit below is never 0.
    if (m == 0 || (m >= 5 && m <= 20) || m == 30 || m == 40 || m == 50)
        return beforeMinutes(m) + Piece(QStringLiteral("minut.wav"));

    // For example, 42 gives c40, c2f, minuti, while 7 never gets here.
    QString files;
    if (m > 20)
        files += Cardinal(m - m % 10);
    const int u = m % 10;
    if (u == 1)
        files += Piece(QStringLiteral("c1f.wav")) + Piece(QStringLiteral("minuta.wav"));
    else if (u == 2)
        files += Piece(QStringLiteral("c2f.wav")) + Piece(QStringLiteral("minuti.wav"));
    else if (u <= 4)
        files += beforeMinutes(u) + Piece(QStringLiteral("minuti.wav"));
    else
        files += beforeMinutes(u) + Piece(QStringLiteral("minut.wav"));
    return files;
}

QString DayToFiles(TDateTime moment)
{
    int year, month, day;
    DateTime::DecodeDate(moment, year, month, day);
    // Only the last word of a day is an ordinal: 25 gives c20 and c5d, 31 gives c30 and c1d, but
    // 30 is the single c30d.
    if (day <= 20 || day == 30)
        return Ordinal(day);
    return Cardinal(day - day % 10) + Ordinal(day % 10);
}

QString WeekdayToFiles(TDateTime moment)
{
    // Sunday = 1 .. Saturday = 7 becomes Monday = 1 .. Sunday = 7.
    const int sundayFirst = DateTime::DayOfWeek(moment);
    const int mondayFirst = sundayFirst == 1 ? 7 : sundayFirst - 1;
    return Piece(QStringLiteral("d%1.wav").arg(mondayFirst));
}

QString MonthToFiles(TDateTime moment)
{
    int year, month, day;
    DateTime::DecodeDate(moment, year, month, day);
    // Padded to two digits, so March is m03.wav; the weekday names have no padding.
    return Piece(QStringLiteral("m%1.wav").arg(month, 2, 10, QLatin1Char('0')));
}

QString YearToFiles(TDateTime moment)
{
    int year, month, day;
    DateTime::DecodeDate(moment, year, month, day);
    return Piece(VoiceFiles::YearName(year));
}
