#pragma once

#include <QString>

// The pieces of an announcement that need no window.
namespace Composer {

// The token that an announcement slot's item contributes: a phrase token,
// a chime file of the voice library, or an empty string for none.
QString SlotToken(int itemIndex);

// The alarm file (only with the alarm flag, even when empty), then the
// prefix when there is one, then the spoken part, joined by "|".
QString JoinPlaylist(bool alarm, const QString& alarmFile, const QString& prefix, const QString& spoken);

} // namespace Composer
