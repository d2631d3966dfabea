#include "SettingsLocation.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace SettingsLocation {

QString SettingsFilePath(const QString& exeFolder)
{
    const QString fileName = QStringLiteral("horalia.ini");
    const QString beside = QDir(exeFolder).absoluteFilePath(fileName);
    // access() rather than QFileInfo::isWritable(): it answers for this user,
    // read-only mounts included.
    if (QFileInfo::exists(beside) || ::access(QFile::encodeName(exeFolder).constData(), W_OK) == 0)
        return beside;

    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    const QString folder = configHome + QStringLiteral("/horalia");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

} // namespace SettingsLocation
