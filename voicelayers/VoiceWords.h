#pragma once

#include <QString>

// What each file of the voice library says: the words of the table the
// library is rendered from, so that a speech synthesiser can say the same
// slot in the listener's own voice.
namespace VoiceWords {

// The words of a library file name in any case ("c14.wav" gives
// "четырнадцать"); empty for a name the table does not hold, such as a
// chime's or a year the library does not cover.
QString Of(const QString& name);

} // namespace VoiceWords
