/*
 * Keeps a range of minutes of the day, parsed from two texts, and tests single minutes against it.
 */
#include "QuietHours.h"

#include <QRegularExpression>

QuietHours::QuietHours(int fromMinuteOfDay, int toMinuteOfDay)
    : FFrom(fromMinuteOfDay)
    , FTo(toMinuteOfDay)
{
}

QuietHours QuietHours::FromTexts(const QString& from, const QString& to)
{
    const int first = MinuteOfDay(from);
    const int last = MinuteOfDay(to);
    // One bad time discards both; the default range, 0 to 0, contains nothing.
    return first < 0 || last < 0 ? QuietHours() : QuietHours(first, last);
}

bool QuietHours::Contains(int minuteOfDay) const
{
    if (FFrom <= FTo)
        return minuteOfDay >= FFrom && minuteOfDay < FTo;
    // Across midnight either side is enough: for 23:00 to 07:00 (1380 and 420), 1400 and 100 are
    // inside, 720 is not.
    return minuteOfDay >= FFrom || minuteOfDay < FTo;
}

int QuietHours::MinuteOfDay(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = time.match(QString(text).remove(QLatin1Char(' ')));
    if (!match.hasMatch())
        return -1;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    // The pattern alone would accept 24:00 or 7:60.
    return hour < 24 && minute < 60 ? hour * 60 + minute : -1;
}
