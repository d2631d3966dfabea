#include "SettingsLocation.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

// The resources live in a static library; without this the linker may drop them.
static void InitStartingSettings()
{
    Q_INIT_RESOURCE(startingsettings);
}

namespace SettingsLocation {

const QString InstalledMarkerName = QStringLiteral("horalia.installed");
const QString BuiltInStartingSettings = QStringLiteral(":/settings/horalia.ini");
const QString FileName = QStringLiteral("horalia.ini");

namespace {

const QString Folder = QStringLiteral("horalia");

// $HOME, or the account's home when the variable is unset (a service, su -c,
// env -i). Without either, "/": the save then names the folder it cannot create.
QString HomeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || QDir::isRelativePath(home)) {
        const passwd* account = ::getpwuid(::getuid());
        home = account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
    }
    return QDir::isAbsolutePath(home) ? QDir::cleanPath(home) : QStringLiteral("/");
}

// $XDG_CONFIG_HOME/horalia, default ~/.config/horalia.
QString UserConfigFolder()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = HomeFolder() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome + QLatin1Char('/') + Folder);
}

// $XDG_CONFIG_DIRS in order; relative entries are not paths the variable may hold.
QStringList ConfigDirs()
{
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(dir);
    }
    return dirs.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")} : dirs;
}

} // namespace

QString SettingsFilePath(const QString& exeFolder)
{
    const QDir folderOfExe(exeFolder);
    const QString beside = folderOfExe.absoluteFilePath(FileName);
    // access() rather than QFileInfo::isWritable(): it answers for this user,
    // read-only mounts included.
    const bool installed = QFileInfo::exists(folderOfExe.absoluteFilePath(InstalledMarkerName));
    if (!installed && (QFileInfo::exists(beside) || ::access(QFile::encodeName(exeFolder).constData(), W_OK) == 0))
        return beside;

    const QString folder = UserConfigFolder();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + FileName;
}

QString StartingSettingsPath(const QString& settingsFile)
{
    // A portable copy beside the file of an installed clock in the config
    // folder starts as a first start too: that file is not the one it saves.
    if (QFileInfo::exists(settingsFile))
        return settingsFile;
    for (const QString& dir : ConfigDirs()) {
        const QFileInfo defaults(dir + QLatin1Char('/') + Folder + QLatin1Char('/') + FileName);
        if (defaults.isFile() && defaults.isReadable())
            return defaults.filePath();
    }
    InitStartingSettings();
    return BuiltInStartingSettings;
}

} // namespace SettingsLocation
