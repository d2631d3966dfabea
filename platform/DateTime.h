#pragma once

#include <QString>
#include <functional>

// Local date-time as days since 30.12.1899; the fraction is the time of day.
using TDateTime = double;

namespace DateTime {

// The length of a day, in the units a TDateTime's fraction is counted in.
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr qint64 MSecsPerDay = SecsPerDay * 1000LL;

// The one source of "now" for the whole program. Tests replace it.
using Clock = std::function<TDateTime()>;
TDateTime Now();
TDateTime Date();                 // midnight of Now()
void SetClock(Clock clock);       // an empty function restores the system clock
TDateTime SystemNow();            // the local wall clock, to the millisecond

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);                    // EConvertError when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);  // EConvertError when invalid
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

// Decoding rounds to the millisecond. A negative value is a day before
// 30.12.1899 in its integer part with the time of day, unsigned, in its
// fraction (-1.25 is 29.12.1899 06:00). Values outside 01.01.0001 to
// 31.12.9999 decode to zero fields and DayOfWeek 0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value);   // Sunday = 1 ... Saturday = 7
TDateTime DateOf(TDateTime value);   // the decoded day's midnight
TDateTime TimeOf(TDateTime value);   // the decoded time of day, 0 <= t < 1

QString FormatHourMinute(TDateTime value);   // "hh:nn"
QString FormatTimestamp(TDateTime value);    // "dd.mm.yyyy hh:nn:ss"
QString FormatLongTime(TDateTime value);     // "h:nn:ss"

// Accepts "h:nn", "h:nn:ss" and "dd.mm.yyyy" (also "d.m.yyyy") alone or
// followed by blanks and one of those, blanks around the whole text allowed.
// Minutes and seconds take exactly two digits. A time alone gives a fraction
// of a day. On failure the result is left as it was.
bool TryStrToDateTime(const QString& text, TDateTime& result);
TDateTime StrToDateTime(const QString& text);  // EConvertError "'%s' is not a valid date and time"

// Exactly the layout FormatTimestamp writes, independent of any locale.
bool TryParseTimestamp(const QString& text, TDateTime& result);

} // namespace DateTime
