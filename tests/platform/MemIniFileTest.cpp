#include "Exception.h"
#include "MemIniFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class MemIniFileTest : public ::testing::Test {
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("horalia.ini")); }
    QByteArray SaveUnchanged(const QByteArray& bytes)
    {
        WriteBytes(Path(), bytes);
        TMemIniFile(Path()).UpdateFile();
        return ReadBytes(Path());
    }

    QTemporaryDir FDir;
};

} // namespace

// Catches a loader or writer that changes a file the program itself wrote.
TEST_F(MemIniFileTest, ProgramWrittenFileComesBackByteForByte)
{
    const QByteArray bytes = Cp1251Lines(
        "[settings]\nconstant=10\npopup=1\ntime=07:30\nfile=C:\\Programs\\Horalia\\voicelib\\bell3.wav\nwelcome=\n\n"
        "[event1]\ntime=9:00:00\ndesc=Планёрка\nfile=\n\n"
        "[foreign]\nkey=value=with=equals\nno equals sign\n\n");
    EXPECT_EQ(SaveUnchanged(bytes), bytes);
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("event1", "desc", ""), QString::fromUtf8("Планёрка"));
    EXPECT_EQ(ini.ReadString("foreign", "key", ""), QStringLiteral("value=with=equals"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"settings", "event1", "foreign"}));
}

// Catches trimming, a wrong split at "=" or comments and leading lines being kept.
TEST_F(MemIniFileTest, HandEditedFileIsRebuiltAsTheProgramSeesIt)
{
    WriteBytes(Path(), Cp1251Lines(
        "written by hand\n"
        "key=before any section\n"
        "; a comment\n"
        "[settings]\n"
        "; tuned by hand\n"
        "constant = 5\n"
        "\n\n"
        "popup=1\n"
        "time= 07:30 \n"
        "[ settings ]\n"
        "x=1\n"));
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("settings", "constant", -7), -7);
    EXPECT_EQ(ini.ReadString("settings", "constant ", ""), QStringLiteral(" 5"));
    EXPECT_EQ(ini.ReadString("settings", "time", ""), QStringLiteral(" 07:30 "));
    EXPECT_FALSE(ini.ValueExists("settings", "key"));
    EXPECT_FALSE(ini.ValueExists("settings", "x"));
    EXPECT_TRUE(ini.SectionExists(" settings "));
    ini.WriteInteger("settings", "constant", 10);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines(
        "[settings]\nconstant = 5\npopup=1\ntime= 07:30 \nconstant=10\n\n"
        "[ settings ]\nx=1\n\n"));
}

// Catches names compared by case, or a replaced entry moving or keeping the old spelling.
TEST_F(MemIniFileTest, OtherLetterCaseIsReadAndRewrittenInPlace)
{
    WriteBytes(Path(), Cp1251Lines("[SETTINGS]\nConstant=3\nPopup=1\n\n[Event1]\nDESC=Обед\n\n[Заметки]\nЁлка=1\n\n"));
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("ЗАМЕТКИ", "ёЛКА", 0), 1);
    EXPECT_EQ(ini.ReadInteger("settings", "constant", 0), 3);
    EXPECT_TRUE(ini.ReadBool("settings", "popup", false));
    EXPECT_TRUE(ini.SectionExists("event1"));
    EXPECT_EQ(ini.ReadString("event1", "desc", ""), QString::fromUtf8("Обед"));
    ini.WriteInteger("settings", "constant", 4);
    ini.WriteString("EVENT1", "desc", QString::fromUtf8("ОБЕД"));
    ini.WriteString("event2", "time", "13:15:00");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines("[SETTINGS]\nconstant=4\nPopup=1\n\n[Event1]\ndesc=ОБЕД\n\n[Заметки]"
                                             "\nЁлка=1\n\n[event2]\ntime=13:15:00\n\n"));
}

// Catches a bare header, or a header with only comments, counting as a present section.
TEST_F(MemIniFileTest, SectionIsPresentOnlyWhileItHoldsALine)
{
    WriteBytes(Path(), Cp1251Lines("[event1]\n[event2]\n;comment\n\n[event3]\nno equals sign\n[event4]\ntime=\n[event5]\n  \n"));
    TMemIniFile ini(Path());
    EXPECT_FALSE(ini.SectionExists("event1"));
    EXPECT_FALSE(ini.SectionExists("event2"));
    EXPECT_TRUE(ini.SectionExists("event3"));
    EXPECT_TRUE(ini.SectionExists("event4"));
    EXPECT_TRUE(ini.SectionExists("event5"));   // blanks are a line, not an empty one
    EXPECT_FALSE(ini.SectionExists("event6"));
    // A write into the bare header fills it where it stands.
    ini.WriteString("event1", "time", "9:00:00");
    ini.EraseSection("event4");
    EXPECT_FALSE(ini.SectionExists("event4"));
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines(
        "[event1]\ntime=9:00:00\n\n[event2]\n\n[event3]\nno equals sign\n\n[event5]\n  \n\n"));
}

// Catches lines split only at CR LF: files edited elsewhere end lines in LF or CR.
TEST_F(MemIniFileTest, AnyLineEndIsAccepted)
{
    for (const QByteArray& bytes : {QByteArray("[s]\na=1\nb=2"), QByteArray("[s]\ra=1\rb=2\r"), QByteArray("[s]\r\na=1\nb=2\r")}) {
        EXPECT_EQ(SaveUnchanged(bytes), QByteArray("[s]\r\na=1\r\nb=2\r\n\r\n")) << bytes.constData();
    }
}

// Catches integers read too loosely or too strictly.
TEST_F(MemIniFileTest, IntegerReading)
{
    const struct { const char* value; int expected; } cases[] = {
        {"5", 5}, {"-1", -1}, {"+7", 7}, {"0", 0}, {"016", 16},
        {"0x0A", 10}, {"0X1f", 31}, {"0xFFFFFFFF", -1}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"abc", 99}, {"", 99}, {" 5", 99}, {"5 ", 99}, {"0x", 99}, {"0xG", 99}, {"1e3", 99}, {"5.0", 99},
        {"2147483648", 99}, {"0x100000000", 99}, {"-", 99}, {"-0x10", 99}, {"٣", 99},
    };
    QByteArray bytes("[s]\r\n");
    for (size_t i = 0; i < std::size(cases); ++i)
        bytes += "k" + QByteArray::number(int(i)) + "=" + QString::fromUtf8(cases[i].value).toUtf8() + "\r\n";
    WriteBytes(Path(), QByteArray("\xEF\xBB\xBF") + bytes);
    TMemIniFile ini(Path());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("s", "k" + QString::number(i), 99), cases[i].expected) << '"' << cases[i].value << '"';
    EXPECT_EQ(ini.ReadInteger("s", "missing", 42), 42);
    EXPECT_TRUE(ini.ReadBool("s", "k0", false));
    EXPECT_FALSE(ini.ReadBool("s", "k3", true));
    EXPECT_TRUE(ini.ReadBool("s", "k10", true));   // not a number: the default
}

// Catches Cyrillic text mangled on the way in or out of Windows-1251.
TEST_F(MemIniFileTest, Cp1251BytesAreReadAndWrittenAsCp1251)
{
    const QByteArray bytes("[event1]\r\ndesc=\xCF\xEB\xE0\xED\xB8\xF0\xEA\xE0 \xB9" "5\r\n\r\n");
    EXPECT_EQ(SaveUnchanged(bytes), bytes);
    EXPECT_EQ(TMemIniFile(Path()).ReadString("event1", "desc", ""), QString::fromUtf8("Планёрка №5"));
}

// Catches a file written by hand in UTF-8 read as Windows-1251 (its Russian
// turning into mojibake), or a Windows-1251 or mixed file taken for UTF-8.
TEST_F(MemIniFileTest, FileWithoutMarkIsUtf8OnlyWhenItIsValidUtf8Throughout)
{
    const struct { const char* name; QByteArray bytes; const char* desc; } cases[] = {
        {"UTF-8 by hand", QByteArray("[e]\ndesc=Позвонить маме\n"), "Позвонить маме"},
        {"UTF-8 with the mark", QByteArray("\xEF\xBB\xBF[e]\ndesc=Обед\n"), "Обед"},
        {"Windows-1251", Cp1251Lines("[e]\ndesc=Позвонить маме\n"), "Позвонить маме"},
        {"ASCII", QByteArray("[e]\r\ndesc=call\r\n"), "call"},
        // One Windows-1251 word in a UTF-8 file: the whole file as today.
        {"mixed", QByteArray("[e]\ndesc=Обед \xEE\xE1\xE5\xE4\n"), "РћР±РµРґ обед"},
        // Overlong and surrogate forms are not UTF-8.
        {"overlong", QByteArray("[e]\ndesc=\xC0\xAF\n"), "АЇ"},
        {"surrogate", QByteArray("[e]\ndesc=\xED\xA0\x80\n"), "н\xC2\xA0Ђ"},
    };
    for (const auto& c : cases) {
        WriteBytes(Path(), c.bytes);
        EXPECT_EQ(TMemIniFile(Path()).ReadString("e", "desc", ""), QString::fromUtf8(c.desc)) << c.name;
    }
}

// Catches a hand-written UTF-8 file saved in another encoding than the
// program's own, and Windows-1251 bytes that would read back as UTF-8 (other
// text) being written without the mark.
TEST_F(MemIniFileTest, SavesInWindows1251UnlessTheBytesWouldReadBackAsOtherText)
{
    WriteBytes(Path(), QByteArray("[event1]\ndesc=Планёрка\nfile=/home/пользователь/звонок.wav\n"));
    TMemIniFile(Path()).UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines("[event1]\ndesc=Планёрка\nfile=/home/пользователь/звонок.wav\n\n"));

    // "В«" is C2 AB in Windows-1251, which is "«" in UTF-8.
    QFile::remove(Path());
    TMemIniFile ini(Path());
    ini.WriteString("event1", "desc", QString::fromUtf8("В«"));
    ini.UpdateFile();
    EXPECT_TRUE(ReadBytes(Path()).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(TMemIniFile(Path()).ReadString("event1", "desc", ""), QString::fromUtf8("В«"));
}

// Catches a value outside Windows-1251 being written as "?" and lost.
TEST_F(MemIniFileTest, TextOutsideCp1251IsKeptAsUtf8WithMark)
{
    WriteBytes(Path(), Cp1251Lines("[event1]\ndesc=Обед\n\n"));
    {
        TMemIniFile ini(Path());
        ini.WriteString("event1", "file", QString::fromUtf8("/home/user/東京/café.wav"));
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(Path()), QByteArray("\xEF\xBB\xBF") + QString::fromUtf8(
        "[event1]\r\ndesc=Обед\r\nfile=/home/user/東京/café.wav\r\n\r\n").toUtf8());
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("event1", "desc", ""), QString::fromUtf8("Обед"));
    EXPECT_EQ(ini.ReadString("event1", "file", ""), QString::fromUtf8("/home/user/東京/café.wav"));
    // Once the text fits again the file returns to Windows-1251.
    ini.WriteString("event1", "file", "");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines("[event1]\ndesc=Обед\nfile=\n\n"));
}

// Catches a value with a line break turning into extra entries or sections at the next load.
TEST_F(MemIniFileTest, LineBreaksInTextBecomeBlanks)
{
    TMemIniFile ini(Path());
    ini.WriteString("event1", "desc", "one\r\n[settings]\nconstant=15\rtwo");
    ini.WriteString("event1", "fi\nle", "x");
    ini.WriteString("ev\nent2", "time", "9:00:00");
    EXPECT_EQ(ini.ReadString("event1", "desc", ""), QStringLiteral("one [settings] constant=15 two"));
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), QByteArray(
        "[event1]\r\ndesc=one [settings] constant=15 two\r\nfi le=x\r\n\r\n[ev ent2]\r\ntime=9:00:00\r\n\r\n"));
    TMemIniFile reread(Path());
    EXPECT_EQ(reread.ReadSections(), QStringList({"event1", "ev ent2"}));
    EXPECT_EQ(reread.ReadString("event1", "desc", ""), QStringLiteral("one [settings] constant=15 two"));
}

// Catches a missing file raising, or a first save not creating it.
TEST_F(MemIniFileTest, MissingFileIsEmptyAndTheSaveCreatesIt)
{
    TMemIniFile ini(Path());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString("settings", "time", "00:00"), QStringLiteral("00:00"));
    ini.WriteInteger("settings", "constant", 0);
    ini.WriteString("settings", "time", "00:00");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[settings]\r\nconstant=0\r\ntime=00:00\r\n\r\n"));
}

// Catches an unreadable file being taken for a missing one (its settings would be overwritten).
TEST_F(MemIniFileTest, ExistingButUnreadableFileRaises)
{
    ASSERT_TRUE(QDir().mkdir(Path()));
    try {
        TMemIniFile ini(Path());
        FAIL() << "no exception";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.message(), "Не удаётся открыть файл " + Path());
    }
}

// Catches a failed save that damages the old file, leaves a temporary file or reports success.
TEST_F(MemIniFileTest, FailedSaveLeavesTheOldFileAndNoLitter)
{
    // The target turned into a folder between load and save.
    TMemIniFile ini(Path());
    ini.WriteString("settings", "time", "07:30");
    ASSERT_TRUE(QDir().mkdir(Path()));
    try {
        ini.UpdateFile();
        FAIL() << "no exception";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.message(), "Не удаётся создать файл " + Path());
    }
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_EQ(OtherFiles(FDir.path(), {}), QStringList());

    // A full disk, made by a file-size limit in a child process.
    ASSERT_TRUE(QDir().rmdir(Path()));
    const QByteArray old = Cp1251Lines("[settings]\ntime=06:00\n\n");
    WriteBytes(Path(), old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        TMemIniFile big(Path());
        big.WriteString("settings", "file", QString(4000, QLatin1Char('x')));
        try {
            big.UpdateFile();
        } catch (const EFileError& error) {
            _exit(error.message() == "Не удаётся создать файл " + Path() ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save reported success, 2: wrong message";
    EXPECT_EQ(ReadBytes(Path()), old);
    EXPECT_EQ(OtherFiles(FDir.path(), {"horalia.ini"}), QStringList());
}

// Catches a save that resets the file's permissions or replaces a link with a file.
TEST_F(MemIniFileTest, SaveKeepsPermissionsAndLinks)
{
    WriteBytes(Path(), "[s]\r\na=1\r\n\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(Path()).constData(), 0640), 0);
    TMemIniFile ini(Path());
    ini.WriteInteger("s", "a", 2);
    ini.UpdateFile();
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(Path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[s]\r\na=2\r\n\r\n"));

    const QString link = FDir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(Path(), link));
    TMemIniFile viaLink(link);
    viaLink.WriteInteger("s", "a", 3);
    viaLink.UpdateFile();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[s]\r\na=3\r\n\r\n"));

    // A new file gets the usual mode for this user's umask.
    const mode_t mask = umask(022);
    TMemIniFile fresh(FDir.filePath("new.ini"));
    fresh.WriteInteger("s", "a", 1);
    fresh.UpdateFile();
    umask(mask);
    ASSERT_EQ(stat(QFile::encodeName(FDir.filePath("new.ini")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Catches sections and entries added in the wrong place, or an erase removing more than one section.
TEST_F(MemIniFileTest, NewTextGoesToTheEndAndEraseTakesOneSection)
{
    WriteBytes(Path(), Cp1251Lines("[a]\nx=1\n\n[b]\ny=2\n\n[a]\nz=3\n\n"));
    TMemIniFile ini(Path());
    // The first of two equal sections is the one read and written.
    EXPECT_FALSE(ini.ValueExists("a", "z"));
    ini.WriteString("a", "w", "4");
    ini.WriteString("c", "v", "5");
    ini.WriteString("b", "y", "6");
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("a", "z", ""), QStringLiteral("3"));
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines("[b]\ny=6\n\n[a]\nz=3\n\n[c]\nv=5\n\n"));
}

// Catches temporary files of killed saves piling up beside the settings file,
// and a save that removes the temporary file of a writer still at work.
TEST_F(MemIniFileTest, SaveClearsTemporariesOfSavesThatWereKilled)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const QString stale = QStringLiteral("%1.%2-0.tmp").arg(Path()).arg(gone);
    const QString live = QStringLiteral("%1.%2-0.tmp").arg(Path()).arg(getppid());
    const QString foreign = FDir.filePath(QStringLiteral("other.ini.%1-0.tmp").arg(gone));
    for (const QString& file : { stale, live, foreign })
        WriteBytes(file, "[settings]\r\nconst");

    TMemIniFile ini(Path());
    ini.WriteInteger("settings", "constant", 1);
    ini.UpdateFile();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live)) << "its writer still runs";
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "another file's temporary";
}
