/*
 * Fits text into a five-place time field and checks whether it is a time of day. Both start from
 * Normalized(), which gives a one-digit hour its zero. Fitted() then walks text and mask side by
 * side, and the Mask table decides which place takes a character; the functions share no changing
 * state.
 */
#include "TimeMask.h"

#include <QRegularExpression>

namespace {

enum class Position { OptionalDigit, Digit, Separator };
constexpr Position Mask[] = {Position::OptionalDigit, Position::Digit, Position::Separator, Position::Digit,
                             Position::Digit};
constexpr int Length = int(sizeof Mask / sizeof Mask[0]);
constexpr QChar Blank = u' ';
constexpr QChar Colon = u':';

bool Takes(Position position, QChar c)
{
    switch (position) {
    case Position::OptionalDigit: return c.isNumber() || c == Blank;
    case Position::Digit: return c.isNumber();
    case Position::Separator: return false;
    }
    return false;
}

// The empty field: blanks, and the literal in its place.
QChar Empty(int position)
{
    return Mask[position] == Position::Separator ? Colon : Blank;
}

} // namespace

namespace TimeMask {

QString Normalized(const QString& text)
{
    static const QRegularExpression oneDigitHour(QStringLiteral("^ ?([0-9]) ?:([0-9]{2})$"));
    const QRegularExpressionMatch match = oneDigitHour.match(text);
    // Blanks on both sides of the digit, as in " 7 :30", match the pattern but make six
    // characters, so the text comes back unchanged.
    if (!match.hasMatch() || text.size() > 5)
        return text;
    return QLatin1Char('0') + match.captured(1) + QLatin1Char(':') + match.captured(2);
}

bool IsTimeOfDay(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = time.match(Normalized(text));
    // The pattern alone would let "99:99" through; the numbers set the limits, so "7:30" passes
    // and "24:00" does not.
    return match.hasMatch() && match.captured(1).toInt() < 24 && match.captured(2).toInt() < 60;
}

QString Fitted(const QString& text)
{
    // The mask's own blank stands for an unfilled position, as a blank does.
    const QString given = Normalized(text).replace(u'_', Blank);
    QString fitted;
    int position = 0;
    for (qsizetype next = 0; next < given.size() && position < Length;) {
        const QChar c = given[next];
        // The colon is written whatever comes next, and only a given colon is used up: "1234"
        // becomes "12:34".
        if (Mask[position] == Position::Separator) {
            fitted += Colon;
            if (c == Colon)
                ++next;
            ++position;
            continue;
        }
        if (Takes(Mask[position], c)) {
            fitted += c;
            ++position;
        } else if (c == Colon && position < 2) {
            // An early colon blanks the hour places still open: "7:5" becomes "7 :5 ".
            for (; position <= 2; ++position)
                fitted += Empty(position);
        } else {
            // A character that no place from here on takes is dropped: "1a2" becomes "12:  ".
            int taker = position;
            while (taker < Length && !Takes(Mask[taker], c))
                ++taker;
            if (taker < Length) {
                for (; position < taker; ++position)
                    fitted += Empty(position);
                fitted += c;
                ++position;
            }
        }
        ++next;
    }
    for (; position < Length; ++position)
        fitted += Empty(position);
    return fitted;
}

} // namespace TimeMask
