// The words years.awk gives each year, which the renderer speaks into y<year>.wav.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct AwkResult {
    int status = -1;
    std::map<std::string, std::string> words; // file name -> words
};

AwkResult SpellYears(const std::string& first, const std::string& last)
{
    const QString source = qEnvironmentVariable("HORALIA_SOURCE_DIR", QStringLiteral("."));
    const SRun awk =
        RunToEnd(QStringLiteral("awk"), {QStringLiteral("-v"), QStringLiteral("first=") + QString::fromStdString(first),
                                         QStringLiteral("-v"), QStringLiteral("last=") + QString::fromStdString(last),
                                         QStringLiteral("-f"), source + QStringLiteral("/voicelib/years.awk")});
    AwkResult run;
    run.status = awk.exitCode;
    for (const QString& line : awk.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const std::string text = line.toStdString();
        const size_t tab = text.find('\t');
        run.words[text.substr(0, tab)] = tab == std::string::npos ? "<no tab>" : text.substr(tab + 1);
    }
    return run;
}

// Wrong ending or a missing word: only the last word of the number is an
// ordinal, round numbers put the ending on the thousands or hundreds.
TEST(YearWordsTest, YearsAreGenitiveOrdinalsFollowedByGoda)
{
    const AwkResult run = SpellYears("1000", "2999");
    ASSERT_EQ(run.status, 0);
    const std::map<std::string, std::string> expected = {
        {"y2000", "двухтысячного года"},
        {"y2001", "две тысячи первого года"},
        {"y2004", "две тысячи четвёртого года"},
        {"y2006", "две тысячи шестого года"},
        {"y2010", "две тысячи десятого года"},
        {"y2011", "две тысячи одиннадцатого года"},
        {"y2019", "две тысячи девятнадцатого года"},
        {"y2020", "две тысячи двадцатого года"},
        {"y2026", "две тысячи двадцать шестого года"},
        {"y2040", "две тысячи сорокового года"},
        {"y2043", "две тысячи сорок третьего года"},
        {"y2050", "две тысячи пятидесятого года"},
        {"y2090", "две тысячи девяностого года"},
        {"y2099", "две тысячи девяносто девятого года"},
        {"y2100", "две тысячи сотого года"},
        {"y1000", "тысячного года"},
        {"y1999", "тысяча девятьсот девяносто девятого года"},
        {"y2300", "две тысячи трёхсотого года"},
        {"y2305", "две тысячи триста пятого года"},
    };
    for (const auto& [name, words] : expected) {
        const auto found = run.words.find(name);
        ASSERT_NE(found, run.words.end()) << name;
        EXPECT_EQ(found->second, words) << name;
    }
}

// A gap or an overlap in the range leaves a year without its recording.
TEST(YearWordsTest, OneLinePerYearOfTheRange)
{
    const AwkResult run = SpellYears("2000", "2100");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.words.size(), 101u);
    EXPECT_EQ(run.words.begin()->first, "y2000");
    EXPECT_EQ(run.words.rbegin()->first, "y2100");
}

// A range the rule cannot spell must stop the build, not render nonsense.
TEST(YearWordsTest, RefusesRangesItCannotSpell)
{
    for (const auto& [first, last] : {std::pair{"2100", "2000"}, {"999", "2000"}, {"2000", "10000"}, {"20x0", "2100"}}) {
        const AwkResult run = SpellYears(first, last);
        EXPECT_NE(run.status, 0) << first << ".." << last;
        EXPECT_TRUE(run.words.empty()) << first << ".." << last;
    }
}

} // namespace
