#pragma once

#include <QString>

namespace SettingsLocation {

// Where "horalia.ini" lives for a program whose executable is in exeFolder:
// beside the executable when a file is already there or the folder is
// writable (a portable folder, the build tree); otherwise, for an install the
// user may not write to, $XDG_CONFIG_HOME/horalia/ (default ~/.config/horalia/),
// which is created on the way.
QString SettingsFilePath(const QString& exeFolder);

} // namespace SettingsLocation
