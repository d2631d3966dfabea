// What each file of the voice library says, for the speech synthesiser that
// may say the same slots in the listener's voice.
#include "VoiceFiles.h"
#include "VoiceWords.h"

#include <gtest/gtest.h>

namespace {

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// A name the program asks for whose words were left out of the table would
// be skipped, or said as something else, by the system's voice.
TEST(VoiceWordsTest, EveryWordOfTheLibraryHasItsWordsAndNoChimeHasAny)
{
    for (const QString& name : VoiceFiles::AllNames(HORALIA_VOICE_FIRST_YEAR, HORALIA_VOICE_LAST_YEAR)) {
        const bool chime = name.startsWith(QLatin1String("bell"));
        EXPECT_EQ(VoiceWords::Of(name).isEmpty(), chime) << name.toStdString();
    }
}

TEST(VoiceWordsTest, WordsAreTheTablesAndTheYearsSpelling)
{
    const struct {
        const char* name;
        const char* words;
    } cases[] = {
        {"c14.wav", "четырнадцать"},
        {"c1f.wav", "одна"},
        {"chasov.wav", "часов"},
        {"c4d.wav", "четвёртое"},
        {"m12.wav", "декабря"},
        {"y2026.wav", "две тысячи двадцать шестого года"},
        {"y2000.wav", "двухтысячного года"},
        // Chimes and paths arrive upper-cased.
        {"C1F.WAV", "одна"},
        {"bell3.wav", ""},
        {"y1999.wav", ""},
        {"c14", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceWords::Of(L(c.name)), L(c.words)) << c.name;
}

} // namespace
