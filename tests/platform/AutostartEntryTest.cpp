#include "AutostartEntry.h"
#include "Exception.h"
#include "TestFiles.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Paths that break naive quoting: every character the Desktop Entry rules
// reserve or escape, a field code, Cyrillic, tab and newline.
const char* const NastyNames[] = {
    "plain",
    "with space",
    "double\"quote",
    "single'quote",
    "dollar $HOME ${x}",
    "percent 100% %f %%",
    "back\\slash \\\\ \\n",
    "back`tick` $(id)",
    "shell ;&|<>~*?#()[]{}!",
    "Часы и время",
    "tab\there",
    "new\nline",
    "equals=sign and \\s",
};

// The Exec value as a launcher reads it: first the string escapes of a
// desktop file, then the quoting into arguments, then "%%" as a literal "%".
// Returns false for anything the rules do not allow.
bool ParseExec(const QString& value, QStringList& arguments)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return false;
        switch (value[i].unicode()) {
        case u's': unescaped += QLatin1Char(' '); break;
        case u'n': unescaped += QLatin1Char('\n'); break;
        case u't': unescaped += QLatin1Char('\t'); break;
        case u'r': unescaped += QLatin1Char('\r'); break;
        case u'\\': unescaped += QLatin1Char('\\'); break;
        default: return false;
        }
    }
    arguments.clear();
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar ch = unescaped[i];
        if (ch == QLatin1Char(' ')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (ch == QLatin1Char('"')) {
            inArgument = true;
            for (++i; i < unescaped.size() && unescaped[i] != QLatin1Char('"'); ++i) {
                if (unescaped[i] == QLatin1Char('\\') && i + 1 < unescaped.size()
                    && QStringLiteral("\"`$\\").contains(unescaped[i + 1]))
                    ++i;
                else if (QStringLiteral("\"`$\\").contains(unescaped[i]))
                    return false;
                current += unescaped[i];
            }
            if (i == unescaped.size())
                return false;   // no closing quote
        } else {
            // Outside quotes no reserved character may stand.
            if (QStringLiteral("\t\n\"'\\><~|&;$*?#()`").contains(ch))
                return false;
            inArgument = true;
            current += ch;
        }
    }
    if (inArgument)
        arguments.append(current);
    for (QString& argument : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == QLatin1Char('%')) {
                if (i + 1 == argument.size() || argument[i + 1] != QLatin1Char('%'))
                    return false;   // a field code: the entry must have none
                ++i;
            }
            expanded += argument[i];
        }
        argument = expanded;
    }
    return true;
}

QString ExecLine(const QByteArray& entry)
{
    for (const QString& line : QString::fromUtf8(entry).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return QString();
}

class AutostartEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        FOldHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.filePath("config")));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", FOldConfig);
        qputenv("HOME", FOldHome);
    }

    // An executable script at a nasty path that leaves a mark when it runs.
    QString MakeScript(const QString& name)
    {
        const QString folder = FDir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString script = folder + QStringLiteral("/") + name;
        WriteBytes(script, "#!/bin/sh\necho ran > \"$HORALIA_MARK\"\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }

    QTemporaryDir FDir;
    QByteArray FOldConfig;
    QByteArray FOldHome;
};

} // namespace

// Catches the entry written somewhere other than the current user's autostart folder.
TEST_F(AutostartEntryTest, LocationFollowsXdgConfigHome)
{
    EXPECT_EQ(AutostartEntry::defaultPath(), FDir.filePath("config") + "/autostart/Horalia.desktop");
    qputenv("HOME", QFile::encodeName(FDir.filePath("home")));
    for (const QByteArray& invalid : {QByteArray(), QByteArray("relative/config")}) {
        qputenv("XDG_CONFIG_HOME", invalid);
        EXPECT_EQ(AutostartEntry::defaultPath(), FDir.filePath("home") + "/.config/autostart/Horalia.desktop")
            << invalid.constData();
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartEntry::defaultPath(), FDir.filePath("home") + "/.config/autostart/Horalia.desktop");
}

// Catches presence not tracking write and remove, or a remove of nothing counting as an error.
TEST_F(AutostartEntryTest, WriteAndRemove)
{
    const AutostartEntry entry;
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(entry.remove());
    EXPECT_FALSE(entry.isEnabled());

    entry.write("/opt/horalia/horalia");
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(ReadBytes(entry.filePath()), AutostartEntry::desktopEntryText("/opt/horalia/horalia"));
    EXPECT_EQ(ExecLine(ReadBytes(entry.filePath())), QStringLiteral("\"/opt/horalia/horalia\""));

    // An entry with other data (a moved program, arguments) is replaced whole.
    WriteBytes(entry.filePath(),
               "[Desktop Entry]\nType=Application\nName=Horalia\nExec=/old/place/horalia --x\nX-Extra=1\n");
    EXPECT_TRUE(entry.isEnabled());
    entry.write("/new/place/horalia");
    EXPECT_EQ(ReadBytes(entry.filePath()), AutostartEntry::desktopEntryText("/new/place/horalia"));
    EXPECT_EQ(OtherFiles(QFileInfo(entry.filePath()).path(), {"Horalia.desktop"}), QStringList());

    EXPECT_TRUE(entry.remove());
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(QFileInfo(QFileInfo(entry.filePath()).path()).isDir());
}

// Catches an entry that the desktop switched off still counting as on (and
// so rewritten, switched on again, at the next start), or a look-alike key
// switching a working entry off.
TEST_F(AutostartEntryTest, EntryMarkedDisabledCountsAsOff)
{
    const struct { const char* lines; bool enabled; } cases[] = {
        {"Hidden=true\n", false},
        {"Hidden = 1\n", false},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"X-GNOME-Autostart-enabled=0\r\n", false},
        {"Hidden=false\nX-GNOME-Autostart-enabled=false\n", false},
        {"Hidden=true\nHidden=false\n", true},
        {"Hidden=false\n", true},
        {"X-GNOME-Autostart-enabled=true\n", true},
        {"#Hidden=true\n", true},
        {"Hidden[de]=true\n", true},
        {"Hidden=True\n", true},
        {"[Desktop Action quit]\nHidden=true\n", true},
    };
    const AutostartEntry entry;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry.filePath()).path()));
    for (const auto& c : cases) {
        WriteBytes(entry.filePath(), AutostartEntry::desktopEntryText("/opt/horalia/horalia") + c.lines);
        EXPECT_EQ(entry.isEnabled(), c.enabled) << c.lines;
    }
}

// Catches a failed write reported as success, or with another message.
TEST_F(AutostartEntryTest, FailedWriteRaisesTheRegistryMessage)
{
    // The folder that should hold the autostart folder is a file.
    WriteBytes(FDir.filePath("config"), "not a folder");
    const AutostartEntry entry;
    try {
        entry.write("/opt/horalia/horalia");
        FAIL() << "no exception";
    } catch (const ERegistryError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не удалось записать данные для 'Horalia'"));
    }
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(entry.remove());
}

// Catches an entry read at start-up that holds the start (a FIFO) or fills
// the memory (a device, a huge file): refused with the settings file's message.
TEST_F(AutostartEntryTest, OnlyARegularFileOfSaneSizeIsRead)
{
    const AutostartEntry entry;
    const QByteArray path = QFile::encodeName(entry.filePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry.filePath()).path()));
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a link to /dev/zero", [&] { return ::symlink("/dev/zero", path.constData()) == 0; }},
        {"a file larger than any entry",
         [&] {
             QFile file(entry.filePath());
             return file.open(QIODevice::WriteOnly) && file.resize(AutostartEntry::MaxFileSize + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(entry.filePath());
        ASSERT_TRUE(c.make());
        try {
            (void)entry.isEnabled();
            ADD_FAILURE() << "read";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Не удаётся открыть файл ") + entry.filePath());
        }
    }
}

// Catches an Exec value that a launcher would split, expand or unescape into another path.
TEST_F(AutostartEntryTest, ExecGivesBackTheExactPath)
{
    for (const char* name : NastyNames) {
        const QString path = QStringLiteral("/opt/") + QString::fromUtf8(name) + QStringLiteral("/horalia");
        QStringList arguments;
        ASSERT_TRUE(ParseExec(AutostartEntry::execValue(path), arguments))
            << name << " -> " << AutostartEntry::execValue(path).toStdString();
        EXPECT_EQ(arguments, QStringList({path})) << name;
        EXPECT_FALSE(AutostartEntry::execValue(path).contains(QLatin1Char('\n'))) << name;
    }
}

// Catches an entry that desktop tools reject.
TEST_F(AutostartEntryTest, WrittenEntriesAreValidDesktopFiles)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const AutostartEntry entry;
    for (const char* name : NastyNames) {
        entry.write(QStringLiteral("/opt/") + QString::fromUtf8(name) + QStringLiteral("/horalia"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(validator, {entry.filePath()});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << name << ": " << process.readAll().toStdString();
        EXPECT_EQ(process.readAll(), QByteArray()) << name;
    }
}

// Catches an Exec that does not start this very program when run without a shell.
TEST_F(AutostartEntryTest, ParsedExecRunsTheProgramAtANastyPath)
{
    for (const char* name : NastyNames) {
        const QString mark = FDir.filePath("mark");
        QFile::remove(mark);
        const QString script = MakeScript(QString::fromUtf8(name));
        const AutostartEntry entry;
        entry.write(script);
        QStringList arguments;
        ASSERT_TRUE(ParseExec(ExecLine(ReadBytes(entry.filePath())), arguments)) << name;
        ASSERT_EQ(arguments.size(), 1) << name;

        const QByteArray program = QFile::encodeName(arguments[0]);
        const QByteArray markName = QFile::encodeName(mark);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("HORALIA_MARK", markName.constData(), 1);
            char* argv[] = {const_cast<char*>(program.constData()), nullptr};
            execv(argv[0], argv);
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(ReadBytes(mark), QByteArray("ran\n")) << name;
    }
}

// Catches an entry that GLib's launcher (used by GNOME's autostart) reads as another program.
TEST_F(AutostartEntryTest, GioLaunchesTheEntry)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed";
    for (const char* name : NastyNames) {
        // GLib looks the program up before it turns "%%" into "%", so it
        // cannot start a program whose path holds a "%".
        if (QByteArray(name).contains('%'))
            continue;
        const QString mark = FDir.filePath("mark");
        QFile::remove(mark);
        const AutostartEntry entry;
        entry.write(MakeScript(QString::fromUtf8(name)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HORALIA_MARK", mark);
        environment.remove("DISPLAY");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(gio, {"launch", entry.filePath()});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << name << ": " << process.readAll().toStdString();
        // The script may still be writing its mark.
        EXPECT_TRUE(WaitUntil([&] { return ReadBytes(mark) == "ran\n"; }))
            << name << ": the program did not run, or its mark reads '" << ReadBytes(mark).toStdString() << "'";
    }
}
