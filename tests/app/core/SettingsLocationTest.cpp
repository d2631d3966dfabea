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

// The unprivileged user of settingsPathAsUnprivilegedUser.
constexpr uid_t Unprivileged = 65534;

// The folder or file made the unprivileged user's own (when the test runs as root).
void GiveToUnprivilegedUser(const QString& path)
{
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Unprivileged, Unprivileged), 0);
    }
}

// Evaluates the rule as an unprivileged user, since root may write anywhere;
// with configHome empty, with neither XDG_CONFIG_HOME nor HOME set. The
// reason the rule gives for a place it did not take follows a line break.
QString settingsPathAsUnprivilegedUser(const QString& exeFolder, const QString& configHome,
                                       const QString& home = QString(), bool withDistrust = false)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgid(Unprivileged) != 0 || setuid(Unprivileged) != 0))
            _exit(2);
        if (configHome.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
            qunsetenv("HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        }
        if (!home.isEmpty())
            qputenv("HOME", home.toUtf8());
        QString distrust;
        QByteArray path = SettingsLocation::SettingsFilePath(exeFolder, &distrust).toUtf8();
        if (withDistrust)
            path += "\n" + distrust.toUtf8();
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
        GiveToUnprivilegedUser(config);
    }
};

} // namespace

// A portable or build folder keeps its settings beside the executable.
TEST(SettingsLocation, WritableFolderKeepsFileBeside)
{
    Folders f;
    GiveToUnprivilegedUser(f.exe);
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
    const QString ownConfig = f.root.filePath("own config");
    qputenv("XDG_CONFIG_HOME", ownConfig.toUtf8());
    EXPECT_EQ(SettingsLocation::SettingsFilePath(f.exe), ownConfig + "/horalia/horalia.ini") << "as this user";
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
    GiveToUnprivilegedUser(file.fileName());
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

// Catches settings read from, or saved into, a place that another account can
// reach into: a file planted in a shared folder read as the user's own, a
// link in the config home leading the saves (and the clearing of stale
// temporary files) into a folder of someone else's choice. Each such place
// is passed over, and the user is told why. Needs root, to be two accounts.
TEST(SettingsLocation, APlaceThatAnotherUserCanReachIntoIsPassedOver)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as two accounts";
    constexpr uid_t Other = 65533;
    QTemporaryDir root;
    QFile::setPermissions(root.path(), QFileDevice::Permissions(0x7755));
    const QString home = root.filePath("home");
    const QString ownConfig = home + "/.config/horalia/horalia.ini";
    ASSERT_TRUE(QDir().mkpath(home));
    GiveToUnprivilegedUser(home);
    const QString shared = root.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);

    // A portable copy whose folder everyone may write into (as /tmp).
    const QString portable = shared + "/portable";
    ASSERT_TRUE(QDir().mkpath(portable));
    ASSERT_EQ(::chmod(QFile::encodeName(portable).constData(), 0777), 0);
    // Another user's 0666 file beside a copy in a folder that is closed to others.
    const QString planted = root.filePath("copy");
    ASSERT_TRUE(QDir().mkpath(planted));
    GiveToUnprivilegedUser(planted);
    QFile plantedFile(planted + "/horalia.ini");
    ASSERT_TRUE(plantedFile.open(QIODevice::WriteOnly));
    plantedFile.close();
    ASSERT_EQ(::chown(QFile::encodeName(plantedFile.fileName()).constData(), Other, Other), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(plantedFile.fileName()).constData(), 0666), 0);
    // A config home in the shared folder, where another user has made its
    // "horalia" a link to a folder of the user's.
    const QString configHome = shared + "/config";
    const QString victimFolder = home + "/documents";
    ASSERT_TRUE(QDir().mkpath(configHome));
    ASSERT_TRUE(QDir().mkpath(victimFolder));
    GiveToUnprivilegedUser(configHome);
    GiveToUnprivilegedUser(victimFolder);
    ASSERT_EQ(::chmod(QFile::encodeName(configHome).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(victimFolder, configHome + "/horalia"));
    ASSERT_EQ(::lchown(QFile::encodeName(configHome + "/horalia").constData(), Other, Other), 0);
    // A copy that the user may not write beside: the settings go to a config home.
    const QString readOnly = root.filePath("installed");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    const QString ownConfigHome = root.filePath("config");
    ASSERT_TRUE(QDir().mkpath(ownConfigHome));
    GiveToUnprivilegedUser(ownConfigHome);

    const struct {
        const char* what;
        QString exe;
        QString configHome;
        QString expected;
        const char* reason;
    } cases[] = {
        {"a folder everyone may write into", portable, ownConfigHome, ownConfigHome + "/horalia/horalia.ini",
         "в его папку могут записывать другие пользователи"},
        {"a file of another user's", planted, ownConfigHome, ownConfigHome + "/horalia/horalia.ini",
         "он принадлежит другому пользователю"},
        {"another user's link in the config home", readOnly, configHome, ownConfig,
         "путь к нему проходит через ссылку, которую создал другой пользователь"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList answer = settingsPathAsUnprivilegedUser(c.exe, c.configHome, home, true).split('\n');
        ASSERT_EQ(answer.size(), 2);
        EXPECT_EQ(answer[0], c.expected);
        EXPECT_TRUE(answer[1].contains(QString::fromUtf8(c.reason))) << answer[1].toStdString();
        EXPECT_TRUE(answer[1].endsWith(QStringLiteral("Они хранятся в %1.").arg(c.expected)))
            << answer[1].toStdString();
    }
    EXPECT_EQ(QDir(victimFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The user's own link in the config home is followed, as before.
    ASSERT_EQ(::lchown(QFile::encodeName(configHome + "/horalia").constData(), Unprivileged, Unprivileged), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(configHome).constData(), 0755), 0);
    EXPECT_EQ(settingsPathAsUnprivilegedUser(readOnly, configHome, home, true), configHome + "/horalia/horalia.ini\n");
}
