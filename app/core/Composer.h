#pragma once

#include <QString>
#include <QStringList>

// The pieces of an announcement that need no window.
namespace Composer {

// The token that an announcement slot's item contributes: a phrase token,
// a chime file of the voice library, or an empty string for none.
QString SlotToken(int itemIndex);

// The alarm file (only with the alarm flag, even when empty), then the
// prefix when there is one, then the spoken part, joined by "|".
QString JoinPlaylist(bool alarm, const QString& alarmFile, const QString& prefix, const QString& spoken);

// What each entry of a playlist says, for the system's voice to say the
// same slots: the words of a file of the voice library, in the playlist's
// order; empty for a chime, the user's own files and empty entries.
QStringList SpokenWords(const QString& playlist);

} // namespace Composer
