#include "QuietHours.h"

#include <gtest/gtest.h>

// The times as the fields and a hand-edited file hold them: catches a field
// left half typed or out of range that silences some minute, and a one-digit
// hour that is not read.
TEST(QuietHours, TimesAsTheFieldsHoldThem)
{
    const struct {
        const char* text;
        int minuteOfDay;
    } cases[] = {
        {"23:00", 23 * 60}, {"07:00", 7 * 60}, {" 7:30", 7 * 60 + 30}, {"7 :30", 7 * 60 + 30}, {"7:30", 7 * 60 + 30},
        {"00:00", 0},       {"23:59", 1439},   {"24:00", -1},          {"12:60", -1},          {"  :  ", -1},
        {"7:3", -1},        {"", -1},          {"ab:cd", -1},          {"123:00", -1},         {"07-00", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuietHours::MinuteOfDay(QString::fromUtf8(c.text)), c.minuteOfDay) << c.text;

    const QuietHours halfTyped = QuietHours::FromTexts(QStringLiteral("23:00"), QStringLiteral(" 7:  "));
    for (int minute = 0; minute < 1440; ++minute)
        ASSERT_FALSE(halfTyped.Contains(minute)) << minute;
    EXPECT_TRUE(QuietHours::FromTexts(QStringLiteral("23:00"), QStringLiteral(" 7:00")).Contains(6 * 60 + 59));
}
