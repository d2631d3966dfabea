/*
 * Picks the path settings are saved to and the path they are read from at start-up.
 * SettingsFilePath comes first, since its result is what StartingSettingsPath takes; that one
 * turns to the system-wide folders only while neither user path exists. Both look at the
 * environment and the disk afresh on each call.
 */
#include "SettingsLocation.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace SettingsLocation {

namespace {

const QString FileName = QStringLiteral("horalia.ini");
const QString Folder = QStringLiteral("horalia");

// $XDG_CONFIG_HOME/horalia, default ~/.config/horalia.
QString UserConfigFolder()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative value counts as absent: with XDG_CONFIG_HOME=conf and home
    // /home/u the result is /home/u/.config/horalia.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QLatin1Char('/') + Folder;
}

// $XDG_CONFIG_DIRS in order; relative entries are not paths the variable may hold.
QStringList ConfigDirs()
{
    QStringList dirs;
    // Empty parts are dropped, so "/a::b:/c" gives /a and /c; a value with nothing absolute in it
    // gives /etc/xdg alone.
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(dir);
    }
    return dirs.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")} : dirs;
}

} // namespace

QString SettingsFilePath(const QString& exeFolder)
{
    const QString beside = QDir(exeFolder).absoluteFilePath(FileName);
    // access() rather than QFileInfo::isWritable(): it answers for this user,
    // read-only mounts included.
    if (QFileInfo::exists(beside) || ::access(QFile::encodeName(exeFolder).constData(), W_OK) == 0)
        return beside;

    const QString folder = UserConfigFolder();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + FileName;
}

QString StartingSettingsPath(const QString& settingsFile)
{
    if (QFileInfo::exists(settingsFile) || QFileInfo::exists(UserConfigFolder() + QLatin1Char('/') + FileName))
        return settingsFile;
    for (const QString& dir : ConfigDirs()) {
        // An entry that is a folder or cannot be read is passed over, so a later folder can still
        // supply the defaults.
        const QFileInfo defaults(dir + QLatin1Char('/') + Folder + QLatin1Char('/') + FileName);
        if (defaults.isFile() && defaults.isReadable())
            return defaults.filePath();
    }
    return settingsFile;
}

} // namespace SettingsLocation
