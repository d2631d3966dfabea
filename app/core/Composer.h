#pragma once

#include "DateTime.h"
#include "SSettings.h"

#include <QString>
#include <QStringList>

// The announcement: the slots' tokens for a moment expanded into voice
// files, with the alarm's file and a prefix in front.
namespace Composer {

// The token that an announcement slot's item contributes: a phrase token,
// a chime file of the voice library, or an empty string for none.
QString SlotToken(int itemIndex);
// Appends the slot's token, or nothing.
void AddSlotToken(int itemIndex, QStringList& tokens);

// The slots' words for the moment, as a playlist; empty when the tokens
// cannot be expanded.
QString SpokenPart(const SSettings& settings, TDateTime moment);

// The alarm file (only with the alarm flag, even when empty), then the
// prefix when there is one, then the spoken part, joined by "|".
QString JoinPlaylist(bool alarm, const QString& alarmFile, const QString& prefix, const QString& spoken);

// What Say plays for the moment: the alarm's file, the prefix, the slots.
QString Playlist(const SSettings& settings, bool alarm, const QString& prefix, TDateTime moment);

// What each entry of a playlist says, for the system's voice to say the
// same slots: the words of a file of the voice library, in the playlist's
// order; empty for a chime, the user's own files and empty entries.
QStringList SpokenWords(const QString& playlist);

} // namespace Composer
