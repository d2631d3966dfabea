#pragma once

#include "SEVENT.h"
#include "SSettings.h"

#include <QString>

#include <vector>

class TMemIniFile;

// Maps the settings file's sections to the clock's settings and events; the
// clock opens the TMemIniFile, calls these and runs UpdateFile.
namespace SettingsFile {

inline const QString SettingsSection = QStringLiteral("settings");

// Missing keys take their defaults; out-of-range indexes read as 0.
SSettings ReadSettings(const TMemIniFile& ini);
// Writes constant, popup, alarm, time, file, welcome, ph0..ph9, state in this
// order, then quiet, quietfrom, quietto, quietevents, donotdisturb, mute and
// voice, each only when it holds other than its default or the file has it already.
void WriteSettings(TMemIniFile& ini, const SSettings& settings);

// Key "ph"+slot: read with the 0..18 clamp, or written.
int ReadSlot(const TMemIniFile& ini, int slot);
void WriteSlot(TMemIniFile& ini, int slot, int itemIndex);

// Sections event1, event2, ... up to the first missing one. Each event's
// time of day is put on today's date (DateTime::Date()); an unreadable time
// is 00:00, a missing desc "(нет)", a missing file empty; LastFired is 0.
std::vector<SEVENT> ReadEvents(const TMemIniFile& ini);

// Erases event1, event2, ... up to the first missing one, then writes the
// events in the order given as event1, event2, ... with time (long time
// format of the time of day), desc and file. Sections after a gap stay.
void WriteEvents(TMemIniFile& ini, const std::vector<SEVENT>& events);

} // namespace SettingsFile
