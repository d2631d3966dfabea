// The real main window saving onto a disk that refuses the file: a folder
// the program may not write to, and a disk that fills up. Tests run as
// root, whom permissions do not stop, so the refusing folder is seen through
// an unprivileged file-system identity on the window's thread only, and the
// full disk is a file-size limit.
#include "MainWindowFixture.h"

#include "FilenameEdit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/resource.h>

namespace {

constexpr uid_t Nobody = 65534;

// Makes the settings folder unwritable to this thread while it lives.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : FFolder(folder)
    {
        QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::ExeOther);
        setfsuid(Nobody);
        FActive = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == Nobody;
    }
    ~ReadOnlyFolder()
    {
        setfsuid(0);
        QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool Active() const { return FActive; }

private:
    QString FFolder;
    bool FActive = false;
};

// Lets no file grow past a few bytes while it lives: the write fails with
// EFBIG as it would with ENOSPC on a full disk.
class FullDisk {
public:
    FullDisk()
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit tight = FOld;
        tight.rlim_cur = 16;
        FActive = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    bool Active() const { return FActive; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FActive = false;
};

enum class Fault { ReadOnly, Full };
enum class Trigger { Ok, Minimise, Exit };

class DiskFaultTest : public MainWindowTest {
protected:
    void Save(Trigger trigger)
    {
        TfrmMain& form = *Form;
        RunHandler([&] {
            switch (trigger) {
            case Trigger::Ok: Button1()->click(); break;
            case Trigger::Minimise: form.showMinimized(); break;
            case Trigger::Exit: btnExit()->click(); break;
            }
        });
    }

    QStringList LeftOverFiles() const
    {
        QStringList files = QDir(ProgramFolder()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("horalia.ini"));
        return files;
    }
};

} // namespace

// Would catch a save that truncates or half-writes the old file, leaves its
// temporary file behind, reports the failure other than by the standard error
// box, or ends the program (above all on the way out).
TEST_F(DiskFaultTest, AFailedSaveShowsTheFileErrorAndKeepsTheOldFileAndTheProgram)
{
    for (Fault fault : {Fault::ReadOnly, Fault::Full}) {
        for (Trigger trigger : {Trigger::Ok, Trigger::Minimise, Trigger::Exit}) {
            SCOPED_TRACE(testing::Message() << (fault == Fault::ReadOnly ? "read-only" : "full") << " folder, "
                                            << (trigger == Trigger::Ok ? "OK" : trigger == Trigger::Minimise ? "minimise" : "exit"));
            WriteIni({"[settings]", "constant=3", "state=1", "", "[event1]", "time=7:30:00", "desc=Чай", "file="});
            const QByteArray before = IniBytes();
            Start();
            cboConstant()->setCurrentIndex(9);
            txtWelcome()->setText(QStringLiteral("длинный-путь/приветствие.wav"));
            Boxes.Boxes.clear();
            Boxes.Answer = QStringLiteral("Остаться");
            {
                std::unique_ptr<ReadOnlyFolder> readOnly;
                std::unique_ptr<FullDisk> full;
                if (fault == Fault::ReadOnly) {
                    readOnly = std::make_unique<ReadOnlyFolder>(ProgramFolder());
                    ASSERT_TRUE(readOnly->Active());
                } else {
                    full = std::make_unique<FullDisk>();
                    ASSERT_TRUE(full->Active());
                }
                Save(trigger);
            }
            // On the way out the user is then asked whether to exit without saving, and stays.
            const size_t boxes = trigger == Trigger::Exit ? 2u : 1u;
            ASSERT_EQ(Boxes.Boxes.size(), boxes);
            EXPECT_EQ(Boxes.Boxes.back().Icon, trigger == Trigger::Exit ? QMessageBox::Question : QMessageBox::Critical);
            EXPECT_EQ(Boxes.Boxes[0].Icon, QMessageBox::Critical);
            EXPECT_EQ(Boxes.Boxes[0].Text, "Не удаётся создать файл " + Model().SettingsPath());
            EXPECT_EQ(IniBytes(), before);
            EXPECT_EQ(LeftOverFiles(), QStringList());
            // Still running: in the tray after OK or minimise, shown after a failed exit.
            EXPECT_EQ(Shell().TrayActive(), trigger != Trigger::Exit);
            EXPECT_EQ(Shell().Exiting(), trigger == Trigger::Exit);

            // Once the disk takes the file again, a save gets through.
            Save(Trigger::Ok);
            EXPECT_EQ(Boxes.Boxes.size(), boxes);
            EXPECT_NE(IniBytes(), before);
            Stop();
        }
    }
}
