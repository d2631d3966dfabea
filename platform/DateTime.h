#pragma once

#include <QString>
#include <QtGlobal>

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

// A reading of the wall clock: the real instant, and the local time it shows
// in the zone of that moment. What is due is decided by instants, which a
// change of daylight saving or of zone leaves alone; the local time is what
// is seen and heard.
struct WallTime {
    qint64 utcMsecs = 0; // since 01.01.1970 00:00 UTC
    TDateTime local = 0.0;
};
WallTime WallNow();
// The local time of an instant, as the clock in use shows it: through the
// system's zone (re-read at every reading of the real clock, so a zone
// changed while running is followed), or, while a local Clock is set, in a
// zone without offset, the instant being that local time read as UTC.
TDateTime LocalOf(qint64 utcMsecs);
// Tests: a clock of instants (milliseconds since 1970 UTC) shown through the
// zone of TZ, so that daylight-saving nights can be run. An empty function
// restores the system clock; SetClock, when set, takes precedence.
using InstantClock = std::function<qint64()>;
void SetInstantClock(InstantClock clock);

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
TDateTime StrToDateTime(const QString& text);  // EConvertError "'%s' — неверное значение даты и времени"

// Exactly the layout FormatTimestamp writes, independent of any locale.
bool TryParseTimestamp(const QString& text, TDateTime& result);

} // namespace DateTime
