#pragma once

#include "VoiceFiles.h"

#include <QStringList>

// The choices the clock's settings make among: the fixed intervals and the
// items of each announcement slot, as the window's lists offer them. The
// scheduler, the settings file, the composer and the window all take their
// counts from here, so that they cannot disagree.
namespace ChoiceLists {

constexpr int IntervalCount = 16;

// The ten slots of the announcement, each offering nothing, the eight
// phrases, then the ten chimes.
constexpr int SlotCount = 10;
constexpr int PhraseCount = 8;
constexpr int ChimeCount = VoiceFiles::ChimeCount;
constexpr int SlotItemCount = 1 + PhraseCount + ChimeCount;

// The voices the clock speaks with: the voice library's recordings, or the
// desktop's speech synthesiser saying the same words.
constexpr int VoiceCount = 2;
constexpr int RecordedVoice = 0;
constexpr int SystemVoice = 1;

// Minutes of the interval an item stands for: 0 for "(нет)" and for any
// index outside the list (-1 is no selection). Every interval divides a day.
int IntervalMinutes(int itemIndex);

// The texts the lists show, in item order.
QStringList IntervalTexts();
QStringList SlotItemTexts();
QStringList VoiceTexts();

} // namespace ChoiceLists
