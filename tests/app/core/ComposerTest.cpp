#include "Composer.h"

#include <QString>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The slot table: a wrong row speaks the wrong phrase or chime.
TEST(ComposerSlotToken, GivesEachItemItsToken)
{
    const std::vector<std::pair<int, QString>> cases = {
        {-1, ""}, {0, ""}, {1, "TODAY"}, {2, "NOW"}, {3, "YEAR"}, {4, "MONTH"}, {5, "DAY"},
        {6, "WEEKDAY"}, {7, "HOUR"}, {8, "MINUTE"}, {9, "voicelib\\bell0.wav"},
        {13, "voicelib\\bell4.wav"}, {18, "voicelib\\bell9.wav"}, {19, ""},
    };
    for (const auto& [item, token] : cases)
        EXPECT_EQ(Composer::SlotToken(item), token) << "item " << item;
}

// The order of the pieces: the alarm file must come first, then the event
// files, then the time; the empty pieces stay where they are.
TEST(ComposerJoinPlaylist, PutsAlarmThenPrefixThenSpoken)
{
    struct Case {
        bool alarm;
        const char* alarmFile;
        const char* prefix;
        const char* spoken;
        const char* playlist;
    };
    const Case cases[] = {
        {false, "a.wav", "", "s1|s2", "s1|s2"},
        {false, "a.wav", "e1|e2", "s1", "e1|e2|s1"},
        {true, "a.wav", "e1", "s1", "a.wav|e1|s1"},
        {true, "a.wav", "", "s1", "a.wav|s1"},
        {true, "", "", "s1", "|s1"},
        {true, "a.wav", "e1", "", "a.wav|e1|"},
        {false, "a.wav", "e1", "", "e1|"},
        {false, "a.wav", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Composer::JoinPlaylist(c.alarm, c.alarmFile, c.prefix, c.spoken), QString(c.playlist))
            << c.playlist;
}

// The words of each entry, in the playlist's place: a word out of place, or
// given to a chime or a user's file, would say the wrong thing or leave a
// sound unplayed.
TEST(ComposerSpokenWords, GivesTheLibrarysWordsInPlaceAndNoneElse)
{
    const QString playlist = QStringLiteral("/home/u/alarm.wav|VOICELIB\\BELL0.WAV|voicelib\\now.wav|voicelib\\c14.wav|"
                                            "voicelib\\chasov.wav||voicelib\\y2026.wav|voicelib\\unknown.wav");
    const QStringList words = {"",
                               "",
                               QString::fromUtf8("сейчас"),
                               QString::fromUtf8("четырнадцать"),
                               QString::fromUtf8("часов"),
                               "",
                               QString::fromUtf8("две тысячи двадцать шестого года"),
                               ""};
    EXPECT_EQ(Composer::SpokenWords(playlist), words);
    EXPECT_EQ(Composer::SpokenWords(QString()), QStringList{QString()});
}
