#include "SettingsLocation.h"

#include "TrustedFile.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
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

// Why the settings file at path is not safe to read and write; empty when it is.
QString Distrust(const QString& path)
{
    const QString target = TrustedFile::ResolveLinks(path);
    if (target.isEmpty())
        return QStringLiteral("путь к нему проходит через ссылку, которую создал другой пользователь");
    if (!TrustedFile::IsClosedToOthers(QFileInfo(target).absolutePath()))
        return QStringLiteral("в его папку могут записывать другие пользователи");
    struct stat info {};
    if (::lstat(QFile::encodeName(target).constData(), &info) == 0 && info.st_uid != ::geteuid())
        return QStringLiteral("он принадлежит другому пользователю");
    return QString();
}

// The folder made, unless a link that another user planted would take the
// making elsewhere.
void MakeFolder(const QString& folder)
{
    if (!TrustedFile::ResolveLinks(folder).isEmpty())
        QDir().mkpath(folder);
}

} // namespace

QString SettingsFilePath(const QString& exeFolder, QString* distrust)
{
    const QDir folderOfExe(exeFolder);
    const QString beside = folderOfExe.absoluteFilePath(FileName);
    QStringList places;
    // access() rather than QFileInfo::isWritable(): it answers for this user,
    // read-only mounts included.
    const bool installed = QFileInfo::exists(folderOfExe.absoluteFilePath(InstalledMarkerName));
    if (!installed && (QFileInfo::exists(beside) || ::access(QFile::encodeName(exeFolder).constData(), W_OK) == 0))
        places << beside;
    places << UserConfigFolder() + QLatin1Char('/') + FileName;
    const QString inHome =
        QDir::cleanPath(HomeFolder() + QStringLiteral("/.config/") + Folder + QLatin1Char('/') + FileName);
    if (!places.contains(inHome))
        places << inHome;

    QString firstRefusal;
    for (const QString& place : places) {
        if (place != beside)
            MakeFolder(QFileInfo(place).path());
        const QString reason = Distrust(place);
        if (reason.isEmpty()) {
            if (distrust)
                *distrust = firstRefusal.isEmpty() ? QString()
                                                   : firstRefusal + QStringLiteral(" Они хранятся в %1.").arg(place);
            return place;
        }
        if (firstRefusal.isEmpty())
            firstRefusal = QStringLiteral("Настройки не хранятся в %1: %2.").arg(place, reason);
    }
    // Nowhere safe: the usual place, whose reads and saves are then refused.
    const QString usual = places.at(places.size() > 1 ? 1 : 0);
    if (distrust)
        *distrust = firstRefusal;
    return usual;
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
