#include "DateTime.h"

#include "Exception.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <ctime>
#include <mutex>

namespace DateTime {

namespace {

// 01.01.0001 and 31.12.9999 as day numbers; values outside decode to zeros.
constexpr double MinDays = -693593.0;
// Midnight after the last valid day, exclusive so that the whole of 31.12.9999 stays in range.
constexpr double MaxDaysExclusive = 2958466.0;

qint64 EpochJulianDay()
{
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return epoch;
}

// Guards both replaceable clocks. As a function-local static it is ready even when another static
// initialiser sets a clock.
std::mutex& ClockMutex()
{
    static std::mutex mutex;
    return mutex;
}

Clock& CurrentClock()
{
    static Clock clock;
    return clock;
}

InstantClock& CurrentInstantClock()
{
    static InstantClock clock;
    return clock;
}

// The day number of 01.01.1970.
constexpr qint64 UnixEpochDays = 25569;

// Rounds down where plain division rounds towards zero, for a positive divisor: -1 ms gives second
// -1, not 0, which leaves SystemLocalOf a remainder of 999 ms.
qint64 FloorDiv(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// The instant a zone without offset shows as this local time.
qint64 InstantOfZonelessLocal(TDateTime local)
{
    return std::llround(local * double(MSecsPerDay)) - UnixEpochDays * MSecsPerDay;
}

// The inverse of InstantOfZonelessLocal for dates from the epoch on: instant 43200000 gives
// 25569.5, noon of 01.01.1970.
TDateTime ZonelessLocalOf(qint64 utcMsecs)
{
    return double(utcMsecs + UnixEpochDays * MSecsPerDay) / double(MSecsPerDay);
}

// Through the C library's zone, which reads TZ or /etc/localtime.
TDateTime SystemLocalOf(qint64 utcMsecs)
{
    const time_t seconds = time_t(FloorDiv(utcMsecs, 1000));
    tm fields{};
    // An instant the C library cannot convert is still shown, as if the zone had no offset.
    if (!localtime_r(&seconds, &fields))
        return ZonelessLocalOf(utcMsecs);
    // tm counts years from 1900 and months from 0, QDate from 1 for both.
    const qint64 days =
        QDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday).toJulianDay() - EpochJulianDay();
    // Built from the displayed fields, so the fraction is what a wall clock shows even on a day of
    // 23 or 25 hours. The last term restores the milliseconds that time_t dropped.
    const qint64 msecOfDay =
        ((fields.tm_hour * 60LL + fields.tm_min) * 60 + fields.tm_sec) * 1000 + (utcMsecs - qint64(seconds) * 1000);
    return double(days) + double(msecOfDay) / double(MSecsPerDay);
}

qint64 SystemUtcMsecs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct Clocks {
    Clock local;
    InstantClock instant;
};

// Copies both clocks under the lock and lets the caller run them after it is released; a clock
// function that itself calls into this namespace would otherwise lock the mutex twice.
Clocks CurrentClocks()
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    return {CurrentClock(), CurrentInstantClock()};
}

// A value split into whole days and milliseconds of the day. Rounding happens
// once, on the absolute value, so 0.99999999 is the next midnight rather than
// 24:00 of the same day. Negative values hold the day before 1899 in their
// integer part and the time of day, unsigned, in their fraction (-1.25 is
// 29.12.1899 06:00), which is how EncodeDateTime builds them.
struct Split {
    bool valid = false;
    qint64 days = 0;
    qint64 msecs = 0;
};

Split SplitValue(TDateTime value)
{
    Split split;
    // The lower bound lies a day below MinDays because early values grow downwards with the time:
    // 01.01.0001 18:00 is -693593.75. NaN and infinities must go before llround.
    if (!std::isfinite(value) || value <= MinDays - 1.0 || value >= MaxDaysExclusive)
        return split;
    const qint64 total = std::llround(std::fabs(value) * double(MSecsPerDay));
    split.days = total / MSecsPerDay;
    split.msecs = total % MSecsPerDay;
    if (value < 0)
        split.days = -split.days;
    // Checked again after rounding, which can carry a value just below the upper bound into the
    // day beyond it.
    split.valid = split.days >= qint64(MinDays) && split.days < qint64(MaxDaysExclusive);
    return split;
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Compares with ASCII digits only, so signs, blanks and the digits of other scripts are refused.
bool IsDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A field of minDigits to maxDigits ASCII digits and nothing else.
bool ReadNumber(QStringView text, int minDigits, int maxDigits, int& result)
{
    // The width limit, at most four digits here, also keeps toInt from overflowing.
    if (text.size() < minDigits || text.size() > maxDigits || !IsDigits(text))
        return false;
    result = text.toInt();
    return true;
}

// "h:nn" or "h:nn:ss": the hour one or two digits, minutes and seconds exactly
// two, so a blank digit of a masked field never slips through as a short number.
bool ReadTime(QStringView text, TDateTime& result)
{
    const QList<QStringView> parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    int hour = 0, minute = 0, second = 0;
    if (!ReadNumber(parts[0], 1, 2, hour) || !ReadNumber(parts[1], 2, 2, minute))
        return false;
    if (parts.size() == 3 && !ReadNumber(parts[2], 2, 2, second))
        return false;
    // Ranges are checked here, so "24:00" has the right shape but still fails.
    return TryEncodeTime(hour, minute, second, 0, result);
}

// "d.m.yyyy" with one- or two-digit day and month and a four-digit year.
bool ReadDate(QStringView text, TDateTime& result)
{
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    int day = 0, month = 0, year = 0;
    if (!ReadNumber(parts[0], 1, 2, day) || !ReadNumber(parts[1], 1, 2, month)
        || !ReadNumber(parts[2], 4, 4, year))
        return false;
    return TryEncodeDate(year, month, day, result);
}

// Moves away from zero on both sides of day 0: day -1 at 06:00 is -1 - 0.25 = -1.25. A plain sum,
// -0.75, would decode as 30.12.1899 18:00.
TDateTime Combine(TDateTime date, TDateTime time)
{
    return date >= 0 ? date + time : date - time;
}

} // namespace

TDateTime SystemNow()
{
    // The zone is looked up afresh, so that a change of /etc/localtime made
    // while running shows at the next reading.
    tzset();
    return SystemLocalOf(SystemUtcMsecs());
}

TDateTime Now()
{
    const Clocks clocks = CurrentClocks();
    if (clocks.local)
        return clocks.local();
    if (clocks.instant)
        return SystemLocalOf(clocks.instant());
    return SystemNow();
}

// Both fields derive from one reading, so they name the same moment. With a local clock set the
// instant is worked back from the local time; otherwise the local time follows from the instant.
WallTime WallNow()
{
    const Clocks clocks = CurrentClocks();
    WallTime now;
    if (clocks.local) {
        now.local = clocks.local();
        now.utcMsecs = InstantOfZonelessLocal(now.local);
        return now;
    }
    // localtime_r need not look at the zone settings again by itself, so a real reading refreshes
    // them first.
    if (!clocks.instant)
        tzset();
    now.utcMsecs = clocks.instant ? clocks.instant() : SystemUtcMsecs();
    now.local = SystemLocalOf(now.utcMsecs);
    return now;
}

TDateTime LocalOf(qint64 utcMsecs)
{
    // The local clock is only tested for presence, not called.
    return CurrentClocks().local ? ZonelessLocalOf(utcMsecs) : SystemLocalOf(utcMsecs);
}

void SetInstantClock(InstantClock clock)
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    CurrentInstantClock() = std::move(clock);
}

TDateTime Date()
{
    return DateOf(Now());
}

void SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    CurrentClock() = std::move(clock);
}

// Leaves result alone on failure. 01.01.1970 gives 25569.
bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    result = double(QDate(year, month, day).toJulianDay() - EpochJulianDay());
    return true;
}

// Hour 24 and second 60 are refused, so the result stays below 1; 06:00 gives 21600000 / 86400000
// = 0.25.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || msec < 0 || msec > 999)
        return false;
    result = double(((hour * 60LL + minute) * 60 + second) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Неверные значения для кодирования даты"));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError(QStringLiteral("Неверные значения для кодирования времени"));
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return Combine(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const Split split = SplitValue(value);
    if (!split.valid) {
        year = month = day = 0;
        return;
    }
    QDate::fromJulianDay(split.days + EpochJulianDay()).getDate(&year, &month, &day);
}

// An out-of-range value gives the same zeros as midnight; DecodeDate's zero year tells them apart.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    const Split split = SplitValue(value);
    const qint64 ms = split.valid ? split.msecs : 0;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

// The double modulo keeps the index in 0 to 6 for negative days: day -1 gives 5 + 1 = 6, Friday.
int DayOfWeek(TDateTime value)
{
    const Split split = SplitValue(value);
    if (!split.valid)
        return 0;
    // 30.12.1899, day 0, was a Saturday.
    return int(((split.days + 6) % 7 + 7) % 7) + 1;
}

// An out-of-range value yields 0.0, which is also the valid date 30.12.1899.
TDateTime DateOf(TDateTime value)
{
    const Split split = SplitValue(value);
    return split.valid ? double(split.days) : 0.0;
}

TDateTime TimeOf(TDateTime value)
{
    const Split split = SplitValue(value);
    return split.valid ? double(split.msecs) / double(MSecsPerDay) : 0.0;
}

// Drops the seconds without rounding: 07:59:59 shows as "07:59".
QString FormatHourMinute(TDateTime value)
{
    int hour, minute, second, msec;
    DecodeTime(value, hour, minute, second, msec);
    return TwoDigits(hour) + QLatin1Char(':') + TwoDigits(minute);
}

// An out-of-range value prints as "00.00.0000 00:00:00", which TryParseTimestamp refuses.
QString FormatTimestamp(TDateTime value)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    return TwoDigits(day) + QLatin1Char('.') + TwoDigits(month) + QLatin1Char('.')
        + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QLatin1Char(' ')
        + TwoDigits(hour) + QLatin1Char(':') + TwoDigits(minute) + QLatin1Char(':')
        + TwoDigits(second);
}

QString FormatLongTime(TDateTime value)
{
    int hour, minute, second, msec;
    DecodeTime(value, hour, minute, second, msec);
    return QString::number(hour) + QLatin1Char(':') + TwoDigits(minute) + QLatin1Char(':')
        + TwoDigits(second);
}

bool TryStrToDateTime(const QString& text, TDateTime& result)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    TDateTime value = 0;
    if (blank < 0) {
        // The separators differ, so no text can pass as both a time and a date.
        if (!ReadTime(trimmed, value) && !ReadDate(trimmed, value))
            return false;
    } else {
        TDateTime date = 0, time = 0;
        const QStringView datePart = QStringView(trimmed).left(blank);
        // Trimming allows several blanks between date and time.
        const QStringView timePart = QStringView(trimmed).mid(blank).trimmed();
        if (!ReadDate(datePart, date) || !ReadTime(timePart, time))
            return false;
        value = Combine(date, time);
    }
    result = value;
    return true;
}

TDateTime StrToDateTime(const QString& text)
{
    TDateTime result = 0;
    if (!TryStrToDateTime(text, result))
        throw EConvertError(QStringLiteral("'%1' — неверное значение даты и времени").arg(text));
    return result;
}

bool TryParseTimestamp(const QString& text, TDateTime& result)
{
    // dd.mm.yyyy hh:nn:ss, every field at its fixed place and width.
    static const QString layout = QStringLiteral("00.00.0000 00:00:00");
    // Equal length is what makes the indexing below valid.
    if (text.size() != layout.size())
        return false;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QChar expected = layout[i];
        const QChar c = text[i];
        // A "0" in the layout stands for any digit; other characters must match exactly.
        if (expected == QLatin1Char('0') ? (c < QLatin1Char('0') || c > QLatin1Char('9'))
                                         : c != expected)
            return false;
    }
    const QStringView view(text);
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(view.mid(6, 4).toInt(), view.mid(3, 2).toInt(), view.mid(0, 2).toInt(), date)
        || !TryEncodeTime(view.mid(11, 2).toInt(), view.mid(14, 2).toInt(), view.mid(17, 2).toInt(),
                          0, time))
        return false;
    result = Combine(date, time);
    return true;
}

} // namespace DateTime
