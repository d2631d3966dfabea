#include "SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Evaluates the rule as an unprivileged user, since root may write anywhere;
// with configHome empty, with neither XDG_CONFIG_HOME nor HOME set.
QString settingsPathAsUnprivilegedUser(const QString& exeFolder, const QString& configHome)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        if (configHome.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
            qunsetenv("HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        }
        const QByteArray path = SettingsLocation::SettingsFilePath(exeFolder).toUtf8();
        if (write(fds[1], path.constData(), path.size()) != path.size())
            _exit(3);
        _exit(0);
    }
    close(fds[1]);
    QByteArray out;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(out) : QString();
}

struct Folders {
    QTemporaryDir root;
    QString exe;
    QString config;
    Folders()
    {
        exe = root.path() + "/install dir";
        config = root.path() + "/config";
        QDir().mkpath(exe);
        QDir().mkpath(config);
        QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(config, QFileDevice::Permissions(0x7777));
    }
};

} // namespace

// A portable or build folder keeps its settings beside the executable.
TEST(SettingsLocation, WritableFolderKeepsFileBeside)
{
    Folders f;
    QFile::setPermissions(f.exe, QFileDevice::Permissions(0x7777));
    EXPECT_EQ(settingsPathAsUnprivilegedUser(f.exe, f.config), f.exe + "/horalia.ini");
}

// An install the user cannot write to moves the file to the user's config folder.
TEST(SettingsLocation, ReadOnlyFolderUsesConfigHome)
{
    Folders f;
    QFile::setPermissions(f.exe, QFileDevice::Permissions(0x5555));
    EXPECT_EQ(settingsPathAsUnprivilegedUser(f.exe, f.config), f.config + "/horalia/horalia.ini");
    EXPECT_TRUE(QDir(f.config + "/horalia").exists());
}

// An installed clock: a fault here has one root run (or anyone who may write
// to the install) leave a file beside the executable that every user then
// reads, or that fails to save for all but its writer.
TEST(SettingsLocation, AnInstalledClockKeepsItsSettingsInTheConfigHomeAlways)
{
    Folders f;
    QFile marker(f.exe + "/" + SettingsLocation::InstalledMarkerName);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile::setPermissions(f.exe, QFileDevice::Permissions(0x7777));
    EXPECT_EQ(settingsPathAsUnprivilegedUser(f.exe, f.config), f.config + "/horalia/horalia.ini") << "writable";
    qputenv("XDG_CONFIG_HOME", f.config.toUtf8());
    EXPECT_EQ(SettingsLocation::SettingsFilePath(f.exe), f.config + "/horalia/horalia.ini") << "as this user";
    QFile stale(f.exe + "/horalia.ini");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(settingsPathAsUnprivilegedUser(f.exe, f.config), f.config + "/horalia/horalia.ini") << "a stale file";
    EXPECT_EQ(SettingsLocation::StartingSettingsPath(f.config + "/horalia/horalia.ini").startsWith(f.exe), false)
        << "a stale file is not read either";
}

// Without HOME (a service, env -i) the account's home, never "//.config".
TEST(SettingsLocation, WithoutHomeTheAccountsHomeFolder)
{
    Folders f;
    QFile::setPermissions(f.exe, QFileDevice::Permissions(0x5555));
    const passwd* account = geteuid() == 0 ? getpwuid(65534) : getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const QString home = QDir::cleanPath(QString::fromLocal8Bit(account->pw_dir));
    EXPECT_EQ(settingsPathAsUnprivilegedUser(f.exe, QString()), home + "/.config/horalia/horalia.ini");
}

// A file that is already beside the executable wins even in a read-only folder.
TEST(SettingsLocation, ExistingFileBesideWins)
{
    Folders f;
    QFile file(f.exe + "/horalia.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::setPermissions(f.exe, QFileDevice::Permissions(0x5555));
    EXPECT_EQ(settingsPathAsUnprivilegedUser(f.exe, f.config), f.exe + "/horalia.ini");
}

// The starting settings of a first start: a fault here has a new user's clock
// (or a new portable copy beside an installed clock's file) say nothing, or
// reads the package's file over the user's own settings.
TEST(SettingsLocation, StartingSettingsComeFromTheConfigDirsOnlyWhileTheUserHasNone)
{
    QTemporaryDir root;
    const QString user = root.filePath("exe/horalia.ini");
    const QString configHome = root.filePath("config");
    const QString inHome = configHome + "/horalia/horalia.ini";
    const QString vendor = root.filePath("vendor/horalia/horalia.ini");
    const QString admin = root.filePath("admin/horalia/horalia.ini");
    struct Case {
        const char* what;
        QStringList files;
        QString configDirs;
        QString expected;
    };
    const Case cases[] = {
        {"the user's file wins", {user, admin}, root.filePath("admin"), user},
        {"a portable copy's first start beside an installed clock's file",
         {inHome, admin},
         root.filePath("admin"),
         admin},
        {"no user file: the first config dir that has one",
         {vendor, admin},
         root.filePath("none") + ":" + root.filePath("admin") + ":" + root.filePath("vendor"),
         admin},
        {"relative entries are no paths", {vendor}, "admin:" + root.filePath("vendor"), vendor},
        {"no file anywhere: the built-in one", {}, root.filePath("admin"), SettingsLocation::BuiltInStartingSettings},
    };
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    for (const Case& c : cases) {
        for (const QString& file : c.files) {
            QDir().mkpath(QFileInfo(file).path());
            QFile(file).open(QIODevice::WriteOnly);
        }
        qputenv("XDG_CONFIG_DIRS", c.configDirs.toUtf8());
        EXPECT_EQ(SettingsLocation::StartingSettingsPath(user), c.expected) << c.what;
        for (const QString& file : c.files)
            QFile::remove(file);
    }
}
