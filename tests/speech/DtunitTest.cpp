#include "DateTime.h"
#include "Dtunit.h"
#include "VoiceFiles.h"

#include <gtest/gtest.h>

#include <QSet>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '[' << list.join(QLatin1Char(',')).toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

using DateTime::EncodeDate;
using DateTime::EncodeDateTime;

// "|voicelib\a.wav|voicelib\b.wav" -> "a.wav,b.wav"; a piece that is not a
// voice file keeps its text, so a wrong prefix shows up in the comparison.
QString Names(const QString& fragment)
{
    if (!fragment.startsWith(QLatin1Char('|')))
        return QStringLiteral("<no leading separator> ") + fragment;
    QStringList names = fragment.mid(1).split(QLatin1Char('|'));
    for (QString& name : names) {
        if (name.startsWith(QLatin1String("voicelib\\")))
            name = name.mid(9);
        else
            name.prepend(QLatin1Char('!'));
    }
    return names.join(QLatin1Char(','));
}

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

TDateTime AtTime(int hour, int minute)
{
    return EncodeDateTime(2026, 12, 19, hour, minute, 0);
}

} // namespace

// Catches a wrong number or word form for any hour of the day, such as chasov after 21.
TEST(HourToFiles, EveryHour)
{
    const char* expected[24] = {
        "c0.wav,chasov.wav",           "c1.wav,chas.wav",             "c2.wav,chasa.wav",
        "c3.wav,chasa.wav",            "c4.wav,chasa.wav",            "c5.wav,chasov.wav",
        "c6.wav,chasov.wav",           "c7.wav,chasov.wav",           "c8.wav,chasov.wav",
        "c9.wav,chasov.wav",           "c10.wav,chasov.wav",          "c11.wav,chasov.wav",
        "c12.wav,chasov.wav",          "c13.wav,chasov.wav",          "c14.wav,chasov.wav",
        "c15.wav,chasov.wav",          "c16.wav,chasov.wav",          "c17.wav,chasov.wav",
        "c18.wav,chasov.wav",          "c19.wav,chasov.wav",          "c20.wav,chasov.wav",
        "c20.wav,c1.wav,chas.wav",     "c20.wav,c2.wav,chasa.wav",    "c20.wav,c3.wav,chasa.wav",
    };
    for (int hour = 0; hour < 24; ++hour) {
        EXPECT_EQ(Names(HourToFiles(AtTime(hour, 0))), L(expected[hour])) << hour;
        // The minutes, seconds and milliseconds of the moment play no part.
        EXPECT_EQ(Names(HourToFiles(EncodeDateTime(2026, 12, 19, hour, 59, 59, 999))), L(expected[hour])) << hour;
    }
}

// Catches masculine one/two in minutes, a wrong noun form, a units piece after
// a round ten, or the number before the word for minutes not asked for as said there.
TEST(MinuteToFiles, EveryMinute)
{
    const char* expected[60] = {
        "c0m.wav,minut.wav", "c1f.wav,minuta.wav", "c2f.wav,minuti.wav", "c3m.wav,minuti.wav", "c4m.wav,minuti.wav",
        "c5m.wav,minut.wav", "c6m.wav,minut.wav", "c7m.wav,minut.wav", "c8m.wav,minut.wav", "c9m.wav,minut.wav",
        "c10m.wav,minut.wav", "c11m.wav,minut.wav", "c12m.wav,minut.wav", "c13m.wav,minut.wav", "c14m.wav,minut.wav",
        "c15m.wav,minut.wav", "c16m.wav,minut.wav", "c17m.wav,minut.wav", "c18m.wav,minut.wav", "c19m.wav,minut.wav",
        "c20m.wav,minut.wav",
        "c20.wav,c1f.wav,minuta.wav", "c20.wav,c2f.wav,minuti.wav", "c20.wav,c3m.wav,minuti.wav",
        "c20.wav,c4m.wav,minuti.wav", "c20.wav,c5m.wav,minut.wav", "c20.wav,c6m.wav,minut.wav",
        "c20.wav,c7m.wav,minut.wav", "c20.wav,c8m.wav,minut.wav", "c20.wav,c9m.wav,minut.wav",
        "c30m.wav,minut.wav",
        "c30.wav,c1f.wav,minuta.wav", "c30.wav,c2f.wav,minuti.wav", "c30.wav,c3m.wav,minuti.wav",
        "c30.wav,c4m.wav,minuti.wav", "c30.wav,c5m.wav,minut.wav", "c30.wav,c6m.wav,minut.wav",
        "c30.wav,c7m.wav,minut.wav", "c30.wav,c8m.wav,minut.wav", "c30.wav,c9m.wav,minut.wav",
        "c40m.wav,minut.wav",
        "c40.wav,c1f.wav,minuta.wav", "c40.wav,c2f.wav,minuti.wav", "c40.wav,c3m.wav,minuti.wav",
        "c40.wav,c4m.wav,minuti.wav", "c40.wav,c5m.wav,minut.wav", "c40.wav,c6m.wav,minut.wav",
        "c40.wav,c7m.wav,minut.wav", "c40.wav,c8m.wav,minut.wav", "c40.wav,c9m.wav,minut.wav",
        "c50m.wav,minut.wav",
        "c50.wav,c1f.wav,minuta.wav", "c50.wav,c2f.wav,minuti.wav", "c50.wav,c3m.wav,minuti.wav",
        "c50.wav,c4m.wav,minuti.wav", "c50.wav,c5m.wav,minut.wav", "c50.wav,c6m.wav,minut.wav",
        "c50.wav,c7m.wav,minut.wav", "c50.wav,c8m.wav,minut.wav", "c50.wav,c9m.wav,minut.wav",
    };
    for (int minute = 0; minute < 60; ++minute) {
        EXPECT_EQ(Names(MinuteToFiles(AtTime(13, minute))), L(expected[minute])) << minute;
        EXPECT_EQ(Names(MinuteToFiles(EncodeDateTime(2026, 12, 19, 23, minute, 59, 999))), L(expected[minute]))
            << minute;
    }
}

// Catches a day said as a cardinal, a missing tens word from the 21st on, or "c30d" for the 31st.
TEST(DayToFiles, EveryDayOfTheMonth)
{
    const char* expected[32] = {
        nullptr,
        "c1d.wav", "c2d.wav", "c3d.wav", "c4d.wav", "c5d.wav", "c6d.wav", "c7d.wav", "c8d.wav", "c9d.wav",
        "c10d.wav", "c11d.wav", "c12d.wav", "c13d.wav", "c14d.wav", "c15d.wav", "c16d.wav", "c17d.wav",
        "c18d.wav", "c19d.wav", "c20d.wav",
        "c20.wav,c1d.wav", "c20.wav,c2d.wav", "c20.wav,c3d.wav", "c20.wav,c4d.wav", "c20.wav,c5d.wav",
        "c20.wav,c6d.wav", "c20.wav,c7d.wav", "c20.wav,c8d.wav", "c20.wav,c9d.wav",
        "c30d.wav", "c30.wav,c1d.wav",
    };
    for (int day = 1; day <= 31; ++day) {
        EXPECT_EQ(Names(DayToFiles(EncodeDateTime(2026, 12, day, 23, 59, 59, 999))), L(expected[day])) << day;
        EXPECT_EQ(Names(DayToFiles(EncodeDate(1850, 1, day))), L(expected[day])) << day;
    }
}

// Catches the library's Sunday-first numbering leaking out (Sunday must be d7, Monday d1).
TEST(WeekdayToFiles, MondayIsOneSundayIsSeven)
{
    // 14.12.2026 is a Monday.
    for (int offset = 0; offset < 7; ++offset) {
        const QString expected = QStringLiteral("d%1.wav").arg(offset + 1);
        EXPECT_EQ(Names(WeekdayToFiles(EncodeDateTime(2026, 12, 14 + offset, 0, 0, 0))), expected);
        EXPECT_EQ(Names(WeekdayToFiles(EncodeDateTime(2026, 12, 14 + offset, 23, 59, 59, 999))), expected);
    }
    EXPECT_EQ(Names(WeekdayToFiles(EncodeDate(2006, 12, 31))), L("d7.wav"));
    EXPECT_EQ(Names(WeekdayToFiles(EncodeDate(2024, 2, 29))), L("d4.wav"));
    EXPECT_EQ(Names(WeekdayToFiles(EncodeDate(1899, 12, 30))), L("d6.wav"));
    EXPECT_EQ(Names(WeekdayToFiles(EncodeDate(1899, 12, 24))), L("d7.wav"));
}

// Catches a month without its leading zero or off by one.
TEST(MonthToFiles, EveryMonth)
{
    const char* expected[13] = {nullptr, "m01.wav", "m02.wav", "m03.wav", "m04.wav", "m05.wav", "m06.wav",
                                "m07.wav", "m08.wav", "m09.wav", "m10.wav", "m11.wav", "m12.wav"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(Names(MonthToFiles(EncodeDateTime(2026, month, 28, 23, 59, 59))), L(expected[month]));
}

// Catches years not padded to four digits and the last moment of a year counted into the next.
TEST(YearToFiles, FourDigitYear)
{
    EXPECT_EQ(Names(YearToFiles(EncodeDate(2006, 12, 31))), L("y2006.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDateTime(2006, 12, 31, 23, 59, 59, 999))), L("y2006.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDate(2007, 1, 1))), L("y2007.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDate(2000, 1, 1))), L("y2000.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDate(2100, 6, 1))), L("y2100.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDate(1899, 12, 29))), L("y1899.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDate(987, 1, 1))), L("y0987.wav"));
    EXPECT_EQ(Names(YearToFiles(EncodeDate(9999, 12, 31))), L("y9999.wav"));
}

// Catches a converter asking for a file the library does not have (or the list missing one).
TEST(VoiceFiles, ConvertersAskOnlyForListedNames)
{
    const QStringList fixed = VoiceFiles::FixedNames();
    ASSERT_EQ(fixed.size(), 84);
    ASSERT_EQ(QSet<QString>(fixed.begin(), fixed.end()).size(), 84) << "duplicate names";
    for (const QString& name : fixed) {
        EXPECT_EQ(name, name.toLower());
        EXPECT_TRUE(name.endsWith(QLatin1String(".wav"))) << name.toStdString();
    }

    const QStringList all = VoiceFiles::AllNames(2000, 2100);
    ASSERT_EQ(all.size(), 84 + 101);
    EXPECT_EQ(all.mid(0, 84), fixed);
    EXPECT_EQ(all[84], L("y2000.wav"));
    EXPECT_EQ(all.last(), L("y2100.wav"));

    QSet<QString> listed(all.begin(), all.end());
    QSet<QString> used;
    const auto collect = [&](const QString& fragment) {
        for (const QString& name : Names(fragment).split(QLatin1Char(',')))
            used.insert(name);
    };
    for (int minuteOfDay = 0; minuteOfDay < 1440; ++minuteOfDay) {
        collect(HourToFiles(AtTime(minuteOfDay / 60, minuteOfDay % 60)));
        collect(MinuteToFiles(AtTime(minuteOfDay / 60, minuteOfDay % 60)));
    }
    for (TDateTime day = EncodeDate(2000, 1, 1); day <= EncodeDate(2100, 12, 31); day += 1) {
        collect(DayToFiles(day));
        collect(WeekdayToFiles(day));
        collect(MonthToFiles(day));
        collect(YearToFiles(day));
    }
    used.insert(L("today.wav"));
    used.insert(L("now.wav"));
    for (int hour = 0; hour < 24; ++hour) {
        QStringList tokens{QStringLiteral("19.12.2026 %1:00:00").arg(hour, 2, 10, QLatin1Char('0')),
                           QStringLiteral("NOW"), QStringLiteral("HOUR")};
        QString playlist;
        ASSERT_TRUE(ExpandTokens(tokens, playlist));
        collect(QLatin1Char('|') + playlist);
    }
    const QStringList minutes = VoiceFiles::PlaceNames();
    for (const QString& name : used) {
        // A place name is optional; the word's own file stands in for it.
        const bool minute = minutes.contains(name);
        EXPECT_TRUE(minute ? listed.contains(VoiceFiles::StandInFor(name)) : listed.contains(name))
            << name.toStdString();
    }
    for (const QString& name : minutes)
        EXPECT_TRUE(used.contains(name)) << name.toStdString();
    // Everything but the chimes is asked for by some moment.
    for (const QString& name : all) {
        if (!name.startsWith(QLatin1String("bell"))) {
            EXPECT_TRUE(used.contains(name)) << name.toStdString();
        }
    }
    EXPECT_EQ(VoiceFiles::Path(L("c5.wav")), L("voicelib\\c5.wav"));
}

// Catches a user's own file taken for a library word, or a chime (upper-cased) not recognised as one.
TEST(VoiceFiles, NameInPathOnlyForTheLibrarySpelling)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"voicelib\\now.wav", "now.wav"},
        {"VOICELIB\\BELL3.WAV", "BELL3.WAV"},
        {"VoiceLib\\y2026.wav", "y2026.wav"},
        {"voicelib\\", ""},
        {"voicelib", ""},
        {"voicelib/now.wav", ""},
        {"voicelib\\sub\\now.wav", ""},
        {"voicelib\\sub/now.wav", ""},
        {"myvoicelib\\now.wav", ""},
        {"/usr/lib/horalia/voicelib/now.wav", ""},
        {"alarm.wav", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceFiles::NameInPath(L(c.path)), L(c.name)) << c.path;
}

// Catches install accepting a name the clock never asks for, or refusing one it does.
TEST(VoiceFiles, IsLibraryNameKnowsEveryNameInAnyCase)
{
    for (const QString& name : VoiceFiles::AllNames(2000, 2100)) {
        EXPECT_TRUE(VoiceFiles::IsLibraryName(name)) << name.toStdString();
        EXPECT_TRUE(VoiceFiles::IsLibraryName(name.toUpper())) << name.toStdString();
    }
    for (const char* name : {"y1850.wav", "y2150.wav", "Y0987.WAV", "c0m.wav", "C50M.WAV", "now0.wav", "NOW23.WAV"})
        EXPECT_TRUE(VoiceFiles::IsLibraryName(L(name))) << name;
    EXPECT_EQ(VoiceFiles::StandInFor(L("c12m.wav")), L("c12.wav"));
    EXPECT_EQ(VoiceFiles::StandInFor(L("C5M.WAV")), L("C5.WAV"));
    EXPECT_EQ(VoiceFiles::StandInFor(L("now17.wav")), L("now.wav"));
    EXPECT_EQ(VoiceFiles::StandInFor(L("NOW0.WAV")), L("NOW.WAV"));
    for (const char* name : {"c1m.wav", "c21m.wav", "c5.wav", "minut.wav", "m01.wav", "now.wav", "now24.wav"})
        EXPECT_EQ(VoiceFiles::StandInFor(L(name)), QString()) << name;
    for (const char* name :
         {"c21.wav", "now.wav.bak", "now", "now.flac", "y26.wav", "y20260.wav", "bell10.wav", "m1.wav", ".now.wav",
          "sub/now.wav", "c1m.wav", "c2m.wav", "c60m.wav", "now24.wav", "now05.wav", ""})
        EXPECT_FALSE(VoiceFiles::IsLibraryName(L(name))) << name;
}

namespace {

QString Expand(QStringList tokens, bool* ok = nullptr)
{
    QString output = QStringLiteral("<untouched>");
    const bool result = ExpandTokens(tokens, output);
    if (ok)
        *ok = result;
    return output;
}

QStringList Tokens(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

// Catches a wrong order, a lost or doubled separator or a converter fed the wrong field.
TEST(ExpandTokens, WholeAnnouncements)
{
    struct Case { std::initializer_list<const char*> tokens; const char* playlist;
    } cases[] = {
        {{"31.12.2006 21:01:00", "TODAY", "WEEKDAY", "DAY", "MONTH", "YEAR", "NOW", "HOUR", "MINUTE"},
         "voicelib\\today.wav|voicelib\\d7.wav|voicelib\\c30.wav|voicelib\\c1d.wav|voicelib\\m12.wav|"
         "voicelib\\y2006.wav|voicelib\\now21.wav|voicelib\\c20.wav|voicelib\\c1.wav|voicelib\\chas.wav|"
         "voicelib\\c1f.wav|voicelib\\minuta.wav"},
        {{"19.12.2026 14:00:00", "NOW", "HOUR", "MINUTE"},
         "voicelib\\now14.wav|voicelib\\c14.wav|voicelib\\chasov.wav|voicelib\\c0m.wav|voicelib\\minut.wav"},
        {{"19.12.2026 14:05:59", "NOW", "HOUR", "MINUTE"},
         "voicelib\\now14.wav|voicelib\\c14.wav|voicelib\\chasov.wav|voicelib\\c5m.wav|voicelib\\minut.wav"},
        {{"29.02.2024 23:59:59", "DAY", "WEEKDAY", "MONTH", "YEAR"},
         "voicelib\\c20.wav|voicelib\\c9d.wav|voicelib\\d4.wav|voicelib\\m02.wav|voicelib\\y2024.wav"},
        {{"01.01.2000 00:00:00", "HOUR", "MINUTE", "DAY", "MONTH", "YEAR", "WEEKDAY"},
         "voicelib\\c0.wav|voicelib\\chasov.wav|voicelib\\c0m.wav|voicelib\\minut.wav|voicelib\\c1d.wav|"
         "voicelib\\m01.wav|voicelib\\y2000.wav|voicelib\\d6.wav"},
        // Case of the tokens does not matter.
        {{"19.12.2026 01:02:00", "today", "Now", "hOUR", "minute"},
         "voicelib\\today.wav|voicelib\\now1.wav|voicelib\\c1.wav|voicelib\\chas.wav|voicelib\\c2f.wav|"
         "voicelib\\minuti.wav"},
        // Empty items add nothing; repeated tokens are said each time.
        {{"19.12.2026 12:11:00", "", "HOUR", "", "", "HOUR", ""},
         "voicelib\\c12.wav|voicelib\\chasov.wav|voicelib\\c12.wav|voicelib\\chasov.wav"},
        // The word for now is said as before the hour only where the hour follows it (empty items aside).
        {{"19.12.2026 00:30:00", "NOW", "", "HOUR"}, "voicelib\\now0.wav|voicelib\\c0.wav|voicelib\\chasov.wav"},
        {{"19.12.2026 23:30:00", "NOW", "voicelib\\bell1.wav", "HOUR"},
         "voicelib\\now.wav|VOICELIB\\BELL1.WAV|voicelib\\c20.wav|voicelib\\c3.wav|voicelib\\chasa.wav"},
        {{"19.12.2026 23:30:00", "HOUR", "NOW"},
         "voicelib\\c20.wav|voicelib\\c3.wav|voicelib\\chasa.wav|voicelib\\now.wav"},
        // Chime paths and other items pass through upper-cased.
        {{"19.12.2026 12:00:00", "voicelib\\bell3.wav", "NOW", "/home/u/Звонок.wav"},
         "VOICELIB\\BELL3.WAV|voicelib\\now.wav|/HOME/U/ЗВОНОК.WAV"},
        {{"19.12.2026 12:00:00", "now ", "TODAYS"}, "NOW |TODAYS"},
        // Blanks and control characters at both ends go, those inside stay.
        {{"19.12.2026 12:00:00", "  \t a b ", "NOW", " c d \r\n"}, "A B |voicelib\\now.wav| C D"},
        {{"19.12.2026 12:00:00", "   "}, ""},
        // A blank item is a piece of its own; trimming leaves its separator.
        {{"19.12.2026 12:00:00", "NOW", " "}, "voicelib\\now.wav|"},
        // Only the moment: an empty Playlist, still a success.
        {{"19.12.2026 12:00:00"}, ""},
        {{"19.12.2026 12:00:00", "", ""}, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const QString playlist = Expand(Tokens(c.tokens), &ok);
        EXPECT_TRUE(ok) << c.playlist;
        EXPECT_EQ(playlist, QString::fromUtf8(c.playlist));
    }
}

// Catches items not written back upper-cased, or the moment reinterpreted after upper-casing.
TEST(ExpandTokens, UpperCasesEveryItemInPlace)
{
    QStringList tokens = Tokens({"31.12.2006 21:01:00", "hour", "voicelib\\bell0.wav", "сейчас", "ß", ""});
    QString output;
    ASSERT_TRUE(ExpandTokens(tokens, output));
    EXPECT_EQ(tokens, Tokens({"31.12.2006 21:01:00", "HOUR", "VOICELIB\\BELL0.WAV", "СЕЙЧАС", "SS", ""}));
    EXPECT_EQ(output, L("voicelib\\c20.wav|voicelib\\c1.wav|voicelib\\chas.wav|VOICELIB\\BELL0.WAV|СЕЙЧАС|SS"));

    // The items are rewritten even when the moment cannot be read.
    QStringList bad = Tokens({"hour", "minute"});
    EXPECT_FALSE(ExpandTokens(bad, output));
    EXPECT_EQ(bad, Tokens({"HOUR", "MINUTE"}));
}

// Catches a failure that clobbers the caller's output or reads a malformed moment anyway.
TEST(ExpandTokens, FailsWithoutTouchingTheOutput)
{
    bool ok = true;
    EXPECT_EQ(Expand(QStringList(), &ok), L("<untouched>"));
    EXPECT_FALSE(ok);

    const char* badMoments[] = {
        "", " ", "HOUR", "NOW", "voicelib\\bell0.wav",
        "31.12.2006", "21:01:00", "31.12.2006 21:01", "31.12.2006 21:01:00 ", " 31.12.2006 21:01:00",
        "1.12.2006 21:01:00", "31.12.06 21:01:00", "31.12.2006 9:01:00", "31.12.2006  21:01:00",
        "31/12/2006 21:01:00", "2006-12-31 21:01:00", "31.12.2006T21:01:00", "31.12.2006 21.01.00",
        "32.12.2006 21:01:00", "00.12.2006 21:01:00", "31.11.2006 21:01:00", "29.02.2023 12:00:00",
        "29.02.1900 12:00:00", "15.00.2006 21:01:00", "15.13.2006 21:01:00", "31.12.0000 21:01:00",
        "31.12.2006 24:00:00", "31.12.2006 21:60:00", "31.12.2006 21:01:60", "31.12.2006 -1:01:00",
        "3a.12.2006 21:01:00", "31.12.2006 21:0x:00", "31.12.2006 2 :01:00", "31.12.2006 21:01:00x",
        "٣١.١٢.٢٠٠٦ ٢١:٠١:٠٠", "31.12.2006\t21:01:00",
    };
    for (const char* moment : badMoments) {
        ok = true;
        EXPECT_EQ(Expand(Tokens({moment, "NOW", "HOUR"}), &ok), L("<untouched>")) << moment;
        EXPECT_FALSE(ok) << moment;
    }
    // 2000 is a leap year although 1900 is not.
    EXPECT_EQ(Expand(Tokens({"29.02.2000 00:00:00", "DAY"}), &ok), L("voicelib\\c20.wav|voicelib\\c9d.wav"));
    EXPECT_TRUE(ok);
}
