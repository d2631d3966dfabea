#pragma once

#include <QString>

namespace SettingsLocation {

// Where "horalia.ini" lives for a program whose executable is in exeFolder:
// beside the executable when a file is already there or the folder is
// writable (a portable folder, the build tree); otherwise, for an install the
// user may not write to, $XDG_CONFIG_HOME/horalia/ (default ~/.config/horalia/),
// which is created on the way.
QString SettingsFilePath(const QString& exeFolder);

// The file to read at start-up, for the user's file settingsFile (as
// SettingsFilePath gives it): that file; or, while the user has none (neither
// there nor in $XDG_CONFIG_HOME/horalia), the first readable horalia/horalia.ini
// in $XDG_CONFIG_DIRS (default /etc/xdg), the starting settings that the
// package or an administrator provides. Saving always writes settingsFile.
QString StartingSettingsPath(const QString& settingsFile);

} // namespace SettingsLocation
