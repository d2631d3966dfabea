#include "DateTime.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace DateTime;

namespace {

struct Fields {
    int year, month, day, hour, minute, second, msec;
};

Fields Decode(TDateTime value)
{
    Fields f{};
    DecodeDate(value, f.year, f.month, f.day);
    DecodeTime(value, f.hour, f.minute, f.second, f.msec);
    return f;
}

void ExpectFields(TDateTime value, const Fields& expected)
{
    const Fields f = Decode(value);
    EXPECT_EQ(f.year, expected.year) << value;
    EXPECT_EQ(f.month, expected.month) << value;
    EXPECT_EQ(f.day, expected.day) << value;
    EXPECT_EQ(f.hour, expected.hour) << value;
    EXPECT_EQ(f.minute, expected.minute) << value;
    EXPECT_EQ(f.second, expected.second) << value;
    EXPECT_EQ(f.msec, expected.msec) << value;
}

} // namespace

// Catches a wrong epoch, off-by-one days and a time fraction on the wrong scale.
TEST(DateTimeEncode, KnownValues)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2006, 12, 31), 39082.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0), 0.25);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2006, 12, 31, 21, 1, 0), 39082.0 + (21 * 60 + 1) / 1440.0);
}

// Catches encoders that accept impossible fields (they would build a wrong day silently).
TEST(DateTimeEncode, RefusesInvalidFields)
{
    struct Case { int y, m, d; } dates[] = {
        {2023, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 0, 1}, {2024, 13, 1},
        {2024, 1, 0}, {2024, 1, 32}, {0, 1, 1}, {10000, 1, 1}, {1900, 2, 29},
    };
    for (const Case& c : dates) {
        TDateTime result = 7;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, result)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(result, 7);
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
    struct TimeCase { int h, n, s, ms; } times[] = {
        {24, 0, 0, 0}, {-1, 0, 0, 0}, {12, 60, 0, 0}, {12, 0, 60, 0}, {12, 0, 0, 1000}, {0, -1, 0, 0},
    };
    for (const TimeCase& c : times) {
        TDateTime result = 7;
        EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, result));
        EXPECT_EQ(result, 7);
        EXPECT_THROW(EncodeTime(c.h, c.n, c.s, c.ms), EConvertError);
    }
}

// Catches decoding that truncates instead of rounding: a value a fraction of a
// millisecond before midnight is the next midnight, never "24:00" of the same day.
TEST(DateTimeDecode, RoundsToTheMillisecond)
{
    ExpectFields(0.0, {1899, 12, 30, 0, 0, 0, 0});
    ExpectFields(0.99999999, {1899, 12, 30, 23, 59, 59, 999});    // 0.86 ms before midnight
    ExpectFields(0.999999999, {1899, 12, 31, 0, 0, 0, 0});        // 0.09 ms before midnight
    ExpectFields(39082.0 + 0.999999999, {2007, 1, 1, 0, 0, 0, 0});
    ExpectFields(-1.999999999, {1899, 12, 28, 0, 0, 0, 0});
    ExpectFields(39082.0 + 86399999.0 / 86400000.0, {2006, 12, 31, 23, 59, 59, 999});
    ExpectFields(39082.0 + (21 * 60 + 1) / 1440.0, {2006, 12, 31, 21, 1, 0, 0});
    // A minute built by division is slightly below its exact value.
    for (int minute = 0; minute < 1440; ++minute) {
        const Fields f = Decode(45351.0 + minute / 1440.0);
        ASSERT_EQ(f.hour * 60 + f.minute, minute);
        ASSERT_EQ(f.second, 0);
        ASSERT_EQ(f.day, 29);
    }
}

// Catches negative values decoded with floor semantics (a day too early) or a negative time.
TEST(DateTimeDecode, NegativeValuesAreBefore1899)
{
    ExpectFields(-1.0, {1899, 12, 29, 0, 0, 0, 0});
    ExpectFields(-1.25, {1899, 12, 29, 6, 0, 0, 0});
    ExpectFields(EncodeDateTime(1800, 3, 1, 13, 45, 30, 250), {1800, 3, 1, 13, 45, 30, 250});
    ExpectFields(EncodeDateTime(1, 1, 1, 0, 0, 1), {1, 1, 1, 0, 0, 1, 0});
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
}

// Catches garbage decoded from values outside the calendar instead of a defined zero.
TEST(DateTimeDecode, OutOfRangeGivesZeros)
{
    for (double v : {3e6, -7e5, 1e300, std::nan(""), HUGE_VAL}) {
        ExpectFields(v, {0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(DayOfWeek(v), 0);
    }
}

// Catches a week counted from the wrong day or Monday-first numbering.
TEST(DateTimeDecode, DayOfWeekSundayIsOne)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2006, 12, 31)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2007, 1, 1)), 2);    // Monday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);   // Thursday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);  // Friday
    EXPECT_EQ(DayOfWeek(EncodeDateTime(2026, 12, 19, 23, 59, 59, 999)), 7);
    // Agrees with Qt over a long stretch on both sides of the epoch.
    for (int day = -800; day < 50000; day += 37) {
        const int qtDay = QDate(1899, 12, 30).addDays(day).dayOfWeek();  // Monday = 1
        ASSERT_EQ(DayOfWeek(double(day)), qtDay % 7 + 1) << day;
        ASSERT_EQ(DayOfWeek(day < 0 ? day - 0.75 : day + 0.75), qtDay % 7 + 1) << day;
    }
}

// Catches missing zero padding and the 24-hour clock in the three fixed renderings.
TEST(DateTimeFormat, FixedLayouts)
{
    struct Case { TDateTime value; const char* hourMinute; const char* timestamp; const char* longTime; } cases[] = {
        {EncodeDateTime(2006, 12, 31, 21, 1, 0), "21:01", "31.12.2006 21:01:00", "21:01:00"},
        {EncodeDateTime(2024, 2, 9, 7, 5, 3), "07:05", "09.02.2024 07:05:03", "7:05:03"},
        {EncodeDateTime(2026, 1, 1, 0, 0, 0), "00:00", "01.01.2026 00:00:00", "0:00:00"},
        {EncodeDateTime(2026, 1, 1, 23, 59, 59, 999), "23:59", "01.01.2026 23:59:59", "23:59:59"},
        {EncodeDateTime(999, 5, 6, 12, 30, 0), "12:30", "06.05.0999 12:30:00", "12:30:00"},
        {0.999999999, "00:00", "31.12.1899 00:00:00", "0:00:00"},
        {0.99999999, "23:59", "30.12.1899 23:59:59", "23:59:59"},
        {0.5 / 1440.0, "00:00", "30.12.1899 00:00:30", "0:00:30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatHourMinute(c.value), QString::fromLatin1(c.hourMinute)) << c.timestamp;
        EXPECT_EQ(FormatTimestamp(c.value), QString::fromLatin1(c.timestamp));
        EXPECT_EQ(FormatLongTime(c.value), QString::fromLatin1(c.longTime)) << c.timestamp;
    }
}

// Catches a parser that refuses what the masked time field and the settings file hold.
TEST(DateTimeParse, AcceptedTexts)
{
    struct Case { const char* text; TDateTime expected; } cases[] = {
        {"7:30", EncodeTime(7, 30, 0)},
        {"07:30", EncodeTime(7, 30, 0)},
        {"7:30:15", EncodeTime(7, 30, 15)},
        {"23:59:59", EncodeTime(23, 59, 59)},
        {"0:00", 0.0},
        {"00:00:00", 0.0},
        {" 7:30:00", EncodeTime(7, 30, 0)},  // the masked field's empty first hour digit
        {"  9:05  ", EncodeTime(9, 5, 0)},
        {"\t12:00\r\n", 0.5},
        {"31.12.2006 21:01:00", EncodeDateTime(2006, 12, 31, 21, 1, 0)},
        {"31.12.2006 21:01", EncodeDateTime(2006, 12, 31, 21, 1, 0)},
        {"1.2.2024 9:05", EncodeDateTime(2024, 2, 1, 9, 5, 0)},
        {"29.02.2024  0:00:01", EncodeDateTime(2024, 2, 29, 0, 0, 1)},
        {"29.02.2024", EncodeDate(2024, 2, 29)},
        {"01.03.1800 13:45:30", EncodeDateTime(1800, 3, 1, 13, 45, 30)},
    };
    for (const Case& c : cases) {
        TDateTime result = -5;
        EXPECT_TRUE(TryStrToDateTime(QString::fromLatin1(c.text), result)) << c.text;
        EXPECT_DOUBLE_EQ(result, c.expected) << c.text;
        EXPECT_DOUBLE_EQ(StrToDateTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

// Catches out-of-range fields, blank digits inside required positions and garbage getting through.
TEST(DateTimeParse, RefusedTexts)
{
    const char* cases[] = {
        "", " ", "  :  :00", "25:00", "24:00", "24:00:00", "12:60", "12:00:60", "12:60:00",
        "1 :30:00", "7: 30", "12:3 :00", "12:3", "12:3:00", "12:30:5", "12", "12:", ":30",
        "123:00", "12:000", "12:30:00:00", "-1:30", "+1:30", "1a:30", "12:3x", "twelve",
        "12.30", "12-30", "31.13.2024 12:00", "30.02.2024 12:00", "29.02.2023 12:00",
        "00.01.2024 12:00", "1.1.24 12:00", "1.1.02024 12:00", "31.12.2006 25:00",
        "31.12.2006 12:00 x", "31.12.2006T12:00", "31.12.2006 12", "12:00 31.12.2006",
        "\xd9:30", "1.1.0000 12:00", "٣:30",
    };
    for (const char* text : cases) {
        const QString input = QString::fromUtf8(text);
        TDateTime result = 42;
        EXPECT_FALSE(TryStrToDateTime(input, result)) << text;
        EXPECT_EQ(result, 42) << text;
    }
}

// Catches a conversion error with another message than the one the error box shows.
TEST(DateTimeParse, StrToDateTimeThrowsWithTheText)
{
    try {
        StrToDateTime(QStringLiteral("25:00:00"));
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'25:00:00' — неверное значение даты и времени"));
    }
    try {
        StrToDateTime(QString());
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'' — неверное значение даты и времени"));
    }
}

// Catches a timestamp reader that is lenient where the written layout is fixed.
TEST(DateTimeParse, TimestampLayoutIsStrict)
{
    TDateTime result = 0;
    ASSERT_TRUE(TryParseTimestamp(QStringLiteral("31.12.2006 21:01:59"), result));
    EXPECT_EQ(FormatTimestamp(result), QStringLiteral("31.12.2006 21:01:59"));
    ASSERT_TRUE(TryParseTimestamp(QStringLiteral("29.02.2024 00:00:00"), result));
    EXPECT_EQ(result, EncodeDate(2024, 2, 29));

    const char* refused[] = {
        "", "1.12.2006 21:01:00", "31.12.2006 21:01", "31.12.2006 21:01:00 ", " 31.12.2006 21:01:00",
        "31/12/2006 21:01:00", "31.12.2006T21:01:00", "32.12.2006 21:01:00", "31.11.2006 21:01:00",
        "29.02.2023 21:01:00", "31.00.2006 21:01:00", "31.13.2006 21:01:00", "00.12.2006 21:01:00",
        "31.12.2006 24:00:00", "31.12.2006 21:60:00", "31.12.2006 21:01:60", "31.12.0000 21:01:00",
        "31.12.2006 2 :01:00", "3a.12.2006 21:01:00", "HOUR", "31.12.2006  21:01:0",
    };
    for (const char* text : refused) {
        TDateTime untouched = 3;
        EXPECT_FALSE(TryParseTimestamp(QString::fromLatin1(text), untouched)) << text;
        EXPECT_EQ(untouched, 3);
    }
}

// Catches a clock that cannot be replaced, or that stays replaced after an empty function.
TEST(DateTimeClock, ReplaceableClock)
{
    const TDateTime fixed = EncodeDateTime(2026, 12, 19, 13, 59, 50);
    SetClock([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 19));
    SetClock([] { return 45351.999999999; });
    EXPECT_EQ(Date(), EncodeDate(2024, 3, 1));
    SetClock({});

    // The system clock is the local wall clock to the millisecond.
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    const auto toValue = [](const QDateTime& t) {
        return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
    };
    EXPECT_GE(now, toValue(before) - 1e-9);
    EXPECT_LE(now, toValue(after) + 1e-9);
}
