#include "Exception.h"
#include "MemIniFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <csignal>
#include <functional>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the step in a child, so that a step that waits or reads for ever ends
// the child (by an alarm) instead of the test. Gives the EFileError's message,
// "<no error>" or what else ended the child.
std::string ErrorInChild(const std::function<void()>& step)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "<no pipe>";
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(10);
        QByteArray message = "<no error>";
        try {
            step();
        } catch (const EFileError& error) {
            message = error.message().toUtf8();
        } catch (const std::exception& error) {
            message = QByteArray("<other error> ") + error.what();
        }
        if (::write(pipe[1], message.constData(), size_t(message.size())) != message.size())
            _exit(2);
        _exit(0);
    }
    ::close(pipe[1]);
    QByteArray message;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, got);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "<killed by signal " + std::to_string(WTERMSIG(status)) + ">";
    return message.toStdString();
}

std::string Message(const char* error, const QString& path)
{
    return error + path.toStdString();
}

QByteArray Name(const QString& path)
{
    return QFile::encodeName(path);
}

class SettingsFileGuardsTest : public ::testing::Test {
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("horalia.ini")); }
    std::string CannotCreate() const { return Message("Не удаётся создать файл ", Path()); }

    QTemporaryDir FDir;
};

// A settings file of at most this size, all of it one value.
QByteArray FileOfSize(qint64 size)
{
    QByteArray bytes = "[s]\r\na=";
    bytes += QByteArray(size - bytes.size() - 2, 'x');
    bytes += "\r\n";
    return bytes;
}

} // namespace

// Catches a start that waits for ever on a FIFO, eats memory on a device, or
// reads a file of any size: each is refused with the error of an unreadable file.
TEST_F(SettingsFileGuardsTest, OnlyARegularFileOfSaneSizeIsRead)
{
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(Name(path).constData(), 0600), 0); }},
        {"a link to /dev/zero", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
        {"a file one byte too long",
         [](const QString& path) { WriteBytes(path, FileOfSize(TMemIniFile::MaxFileSize + 1)); }},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("horalia.ini");
        c.make(path);
        EXPECT_EQ(ErrorInChild([&] { TMemIniFile ini(path); }), Message("Не удаётся открыть файл ", path));
    }

    // The largest file allowed is read whole.
    WriteBytes(Path(), FileOfSize(TMemIniFile::MaxFileSize));
    EXPECT_EQ(TMemIniFile(Path()).ReadString("s", "a", "").size(), TMemIniFile::MaxFileSize - 9);
}

// Catches a save that writes a file that the next start would refuse.
TEST_F(SettingsFileGuardsTest, TextTooLongForTheFileIsNotSaved)
{
    const QByteArray old = "[s]\r\na=1\r\n\r\n";
    WriteBytes(Path(), old);
    TMemIniFile ini(Path());
    ini.WriteString("s", "a", QString(TMemIniFile::MaxFileSize, QLatin1Char('x')));
    EXPECT_EQ(ErrorInChild([&] { ini.UpdateFile(); }), CannotCreate());
    EXPECT_EQ(ReadBytes(Path()), old);
}

// Catches a file that its owner made read-only being replaced by the save
// (a rename in the folder would do it, even for root).
TEST_F(SettingsFileGuardsTest, ReadOnlyFileIsNotReplaced)
{
    const QByteArray old = "[s]\r\na=1\r\n\r\n";
    WriteBytes(Path(), old);
    ASSERT_EQ(::chmod(Name(Path()).constData(), 0444), 0);
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("s", "a", 0), 1);
    ini.WriteInteger("s", "a", 2);
    EXPECT_EQ(ErrorInChild([&] { ini.UpdateFile(); }), CannotCreate());
    EXPECT_EQ(ReadBytes(Path()), old);
    EXPECT_EQ(OtherFiles(FDir.path(), {"horalia.ini"}), QStringList());

    // Made writable again, it is saved as before.
    ASSERT_EQ(::chmod(Name(Path()).constData(), 0644), 0);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[s]\r\na=2\r\n\r\n"));
}

// Catches a link that another user planted in a shared folder being followed:
// the victim's file it points to is neither read nor overwritten. Needs root,
// to give the link another owner.
TEST_F(SettingsFileGuardsTest, LinkPlantedByAnotherUserIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link owned by another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    // A portable copy in a sticky folder that everyone may write, as /tmp is.
    const QString shared = FDir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(Name(shared).constData(), 01777), 0);
    const QString victimFile = FDir.filePath("notes.txt");
    const QByteArray victimBytes = "the victim's own notes\n";
    WriteBytes(victimFile, victimBytes);
    const QString settings = shared + "/horalia.ini";

    // Loaded while the file was missing; the neighbour's link appears before the save.
    TMemIniFile ini(settings);
    ini.WriteInteger("settings", "constant", 3);
    ASSERT_TRUE(QFile::link(victimFile, settings));
    ASSERT_EQ(::lchown(Name(settings).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    EXPECT_EQ(ErrorInChild([&] { ini.UpdateFile(); }), Message("Не удаётся создать файл ", settings));
    EXPECT_EQ(ErrorInChild([&] { TMemIniFile again(settings); }), Message("Не удаётся открыть файл ", settings));
    EXPECT_EQ(ReadBytes(victimFile), victimBytes);
    EXPECT_TRUE(QFileInfo(settings).isSymLink());

    // The user's own link (or root's) is written through, as before.
    ASSERT_EQ(::lchown(Name(settings).constData(), ::geteuid(), ::getegid()), 0);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(victimFile), QByteArray("[settings]\r\nconstant=3\r\n\r\n"));
    EXPECT_TRUE(QFileInfo(settings).isSymLink());
}

// Catches a link in a folder above the file being followed when another user
// made it: the saves went into the folder it names, and the clearing of stale
// temporary files deleted the victim's file there. Writing straight into a
// folder that everyone may write into is refused too. Needs root, as above.
TEST_F(SettingsFileGuardsTest, LinkAboveByAnotherUserAndASharedFolderAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link owned by another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString shared = FDir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(Name(shared).constData(), 01777), 0);
    const QString victim = FDir.filePath("victim");
    ASSERT_TRUE(QDir().mkdir(victim));
    const QString victimFile = victim + "/horalia.ini.999999-0.tmp";
    WriteBytes(victimFile, "the victim's own file\n");
    const QString link = shared + "/horalia";
    const QString settings = link + "/horalia.ini";
    const QString direct = shared + "/horalia.ini";

    // Loaded while nothing was there; the neighbour's link appears before the save.
    TMemIniFile ini(settings);
    ini.WriteInteger("settings", "constant", 3);
    TMemIniFile inShared(direct);
    inShared.WriteInteger("settings", "constant", 3);
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_EQ(::lchown(Name(link).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    EXPECT_EQ(ErrorInChild([&] { ini.UpdateFile(); }), Message("Не удаётся создать файл ", settings));
    EXPECT_EQ(ErrorInChild([&] { TMemIniFile again(settings); }), Message("Не удаётся открыть файл ", settings));
    EXPECT_EQ(OtherFiles(victim, {}), QStringList{"horalia.ini.999999-0.tmp"});
    EXPECT_EQ(ReadBytes(victimFile), QByteArray("the victim's own file\n"));
    EXPECT_EQ(ErrorInChild([&] { inShared.UpdateFile(); }), Message("Не удаётся создать файл ", direct));
    EXPECT_FALSE(QFile::exists(direct));

    // The user's own link above is followed, as before.
    ASSERT_EQ(::lchown(Name(link).constData(), ::geteuid(), ::getegid()), 0);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(victim + "/horalia.ini"), QByteArray("[settings]\r\nconstant=3\r\n\r\n"));
}
