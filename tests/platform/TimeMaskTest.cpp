#include "TimeMask.h"
#include "TimeFittingCases.h"

#include <gtest/gtest.h>

// Catches a one-digit hour that the alarm comparison would never match, or
// that a save turns into "7 :00", and a time out of range taken as complete.
TEST(TimeMask, AOneDigitHourGetsItsZeroAndOnlyATimeOfDayIsValid)
{
    struct Case {
        const char* given;
        const char* normalized;
        bool timeOfDay;
    };
    const Case cases[] = {
        {" 7:30", "07:30", true},    {"7:30", "07:30", true},     {"7 :00", "07:00", true},  {"07:30", "07:30", true},
        {"00:00", "00:00", true},    {"23:59", "23:59", true},    {"24:00", "24:00", false}, {"25:00", "25:00", false},
        {"12:60", "12:60", false},   {" 7:3", " 7:3", false},     {"  :  ", "  :  ", false}, {"7:3 ", "7:3 ", false},
        {" 7:300", " 7:300", false}, {"17:30 ", "17:30 ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeMask::Normalized(QString::fromLatin1(c.given)), QString::fromLatin1(c.normalized)) << c.given;
        EXPECT_EQ(TimeMask::IsTimeOfDay(QString::fromLatin1(c.given)), c.timeOfDay) << c.given;
    }
}

// What a hand-written alarm time becomes in the field, and so in the
// settings of a clock whose window was never opened: catches a time with
// seconds that would never ring ("07:30:00" rings at 07:30 in the field), and
// a save that writes back what the field would not hold.
TEST(TimeMask, AWrittenTimeIsFittedAsTheFieldFitsIt)
{
    for (const TimeFittingCase& c : TimeFittingCases)
        EXPECT_EQ(TimeMask::Fitted(QString::fromUtf8(c.given)), QString::fromUtf8(c.fitted)) << c.given;
}
