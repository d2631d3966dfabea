/*
 * Builds the settings lists' texts from fixed tables in which an item's position is its meaning,
 * so reordering rows changes what an index already chosen stands for.
 */
#include "ChoiceLists.h"

#include <array>

namespace ChoiceLists {

namespace {

struct Interval {
    const char* text;
    int minutes;
};

// Index 10 gives 60 minutes. A row too few still compiles, leaving a null text with 0 minutes at
// the end.
constexpr std::array<Interval, IntervalCount> Intervals = {{
    {"(нет)", 0},
    {"1 мин", 1},
    {"2 мин", 2},
    {"3 мин", 3},
    {"4 мин", 4},
    {"5 мин", 5},
    {"10 мин", 10},
    {"15 мин", 15},
    {"20 мин", 20},
    {"30 мин", 30},
    {"1 час", 60},
    {"2 часа", 120},
    {"3 часа", 180},
    {"4 часа", 240},
    {"6 часов", 360},
    {"12 часов", 720},
}};

constexpr std::array<const char*, 1 + PhraseCount> PhraseItems = {
    "(нет)", "\"сегодня\"", "\"сейчас\"", "<год>", "<месяц>", "<день>", "<день недели>", "<часов>", "<минут>",
};

} // namespace

int IntervalMinutes(int itemIndex)
{
    // Checked before the cast below, which would turn -1 into a huge index.
    if (itemIndex < 0 || itemIndex >= IntervalCount)
        return 0;
    return Intervals[size_t(itemIndex)].minutes;
}

QStringList IntervalTexts()
{
    QStringList texts;
    for (const Interval& interval : Intervals)
        texts << QString::fromUtf8(interval.text);
    return texts;
}

QStringList SlotItemTexts()
{
    QStringList texts;
    for (const char* phrase : PhraseItems)
        texts << QString::fromUtf8(phrase);
    // Chimes follow the nine phrase items, so bell0.wav is item 9.
    for (int chime = 0; chime < ChimeCount; ++chime)
        texts << QStringLiteral("bell%1.wav").arg(chime);
    return texts;
}

QStringList VoiceTexts()
{
    // The order must match RecordedVoice (0) and SystemVoice (1).
    return {QStringLiteral("Голос: записанные слова"), QStringLiteral("Голос: синтезатор речи системы")};
}

} // namespace ChoiceLists
