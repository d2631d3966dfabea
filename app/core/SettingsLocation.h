#pragma once

#include <QString>

namespace SettingsLocation {

// The file an installed clock has beside its executable: the build's install
// step writes it, a copy of the build tree does not have it.
extern const QString InstalledMarkerName;

// The settings file's name, wherever it lives.
extern const QString FileName;

// The starting settings built into the program: the same file as the package's,
// read when neither the user nor the system provides one.
extern const QString BuiltInStartingSettings;

// Where "horalia.ini" lives for a program whose executable is in exeFolder.
// An installed clock (InstalledMarkerName beside it) always keeps it in
// $XDG_CONFIG_HOME/horalia/ (default ~/.config/horalia/), whoever runs it and
// whatever lies beside the executable. A copy that is not installed keeps it
// beside the executable when a file is already there or the folder is
// writable (a portable folder, the build tree), in the config folder
// otherwise. The config folder is created on the way.
//
// A place is taken only when it is safe to write: no link on the way that
// another user made, a folder that no other account may write into, and a
// file (if one is there) that belongs to the user. Otherwise the next place
// is taken, $XDG_CONFIG_HOME/horalia and then ~/.config/horalia, and
// distrust (when given) tells the user why in Russian; it is empty when the
// first place was taken.
QString SettingsFilePath(const QString& exeFolder, QString* distrust = nullptr);

// The file to read at start-up, for the user's file settingsFile (as
// SettingsFilePath gives it): that file; or, while it does not exist, the
// first readable horalia/horalia.ini in $XDG_CONFIG_DIRS (default /etc/xdg),
// the starting settings that the package or an administrator provides; or,
// without any, BuiltInStartingSettings. Saving always writes settingsFile.
QString StartingSettingsPath(const QString& settingsFile);

} // namespace SettingsLocation
