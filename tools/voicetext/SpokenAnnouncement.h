#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class PhraseTable;

// An announcement as the clock plays it and as the synthesiser would say it
// whole: the library's files in order, and the sentence their words make.
struct SpokenAnnouncement {
    QStringList names;          // file names without .wav, in playing order
    QString text;               // their words, one blank between
    std::vector<int> firstWord; // per name: its first word in text, from 1
    std::vector<int> wordCount; // per name: how many words it says

    // tokens: the moment ("dd.mm.yyyy hh:nn:ss") and the phrase tokens, as
    // the composer hands them to the speech; nothing when the moment is not
    // valid or the table lacks the words of one of the files.
    static std::optional<SpokenAnnouncement> Of(const PhraseTable& table, QStringList tokens);
    // "сейчас …" at hour:minute, "сегодня …" on a date.
    static std::optional<SpokenAnnouncement> Time(const PhraseTable& table, int hour, int minute);
    static std::optional<SpokenAnnouncement> Date(const PhraseTable& table, int year, int month, int day);
};
