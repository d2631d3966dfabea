#include "MainWindowFixture.h"

#include "AboutUnit.h"
#include "Application.h"
#include "AutostartEntry.h"
#include "Dtunit.h"
#include "FileSystem.h"
#include "FilenameEdit.h"
#include "MaskEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>

#include <sys/stat.h>

namespace {

// Runs the event loop until the program asks it to end; -1 when it does not
// within the time-out.
int RunUntilExit(std::function<void()> action)
{
    QTimer::singleShot(0, action);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

QStringList ItemTexts(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts.append(list.item(row)->text());
    return texts;
}

} // namespace

// Start-up: a fault here leaves the user without a window or with a clock
// that says nothing, or plays or writes something nobody asked for. With no
// file of the user's and none from the system, the built-in starting
// settings: every hour, "now, <hours>, <minutes>", the window shown.
TEST_F(MainWindowTest, StartsShownWithTheStartingSettingsWithoutASettingsFile)
{
    TfrmMain& form = Start();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(form.TrayActive());
    EXPECT_EQ(ctrlPages()->currentIndex(), 0);
    EXPECT_EQ(lstEvents()->count(), 0);
    EXPECT_EQ(form.CurEvent(), nullptr);
    EXPECT_EQ(cboConstant()->currentText(), QStringLiteral("1 час"));
    QStringList sequence;
    for (int number = 0; number < 10; ++number)
        sequence << cbo(number)->currentText();
    EXPECT_EQ(sequence, QStringList({"\"сейчас\"", "<часов>", "<минут>", "(нет)", "(нет)", "(нет)", "(нет)", "(нет)",
                                     "(нет)", "(нет)"}));
    EXPECT_FALSE(chkAlarm()->isChecked());
    EXPECT_FALSE(txtAlarm()->isEnabled());
    EXPECT_EQ(txtAlarm()->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(Sound.SettledPaths().isEmpty());
    EXPECT_FALSE(IniExists());
    EXPECT_EQ(QDir::currentPath(), QDir(ProgramFolder()).canonicalPath());
    EXPECT_EQ(txtAlarmFile()->initialDir(), QStringLiteral("voicelib"));
    EXPECT_EQ(txtFile()->initialDir(), QStringLiteral("voicelib"));
    EXPECT_EQ(txtWelcome()->initialDir(), QStringLiteral("voicelib"));
}

TEST_F(MainWindowTest, StartsInTheTrayWithStateZeroAndComesBack)
{
    WriteIni({"[settings]", "state=0"});
    TfrmMain& form = Start();
    EXPECT_TRUE(form.TrayActive());
    // No notification area here: the window waits on the task bar instead.
    EXPECT_TRUE(form.isMinimized());

    mnuActivate()->trigger();
    EXPECT_FALSE(form.TrayActive());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(MainWindowTest, ADoubleClickOnTheTrayIconRestoresTheWindow)
{
    WriteIni({"[settings]", "state=0"});
    TfrmMain& form = Start();
    emit form.Tray->dblClick();
    EXPECT_FALSE(form.TrayActive());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(MainWindowTest, RestoringFromTheTaskBarCountsAsRestoringFromTheTray)
{
    WriteIni({"[settings]", "state=0"});
    const QByteArray before = IniBytes();
    TfrmMain& form = Start();
    // Shown at once it would be a window manager that cannot minimise; the user takes longer.
    QTest::qWait(1100);
    form.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.TrayActive(); }));
    EXPECT_EQ(IniBytes(), before);
    // Minimised again by the user, it goes back into the tray and saves.
    form.showMinimized();
    EXPECT_TRUE(form.TrayActive());
    EXPECT_EQ(IniValue("state"), QStringLiteral("0"));
    EXPECT_NE(IniBytes(), before);
}

TEST_F(MainWindowTest, PlaysTheWelcomeFileAndSkipsAMissingOne)
{
    Touch("hello.wav");
    WriteIni({"[settings]", "welcome=hello.wav"});
    Start();
    EXPECT_EQ(Sound.SettledPaths(), QStringList{"hello.wav"});
    Form.reset();

    WriteIni({"[settings]", "welcome=missing.wav"});
    Start();
    EXPECT_EQ(Sound.SettledPaths(), QStringList{"hello.wav"});
}

TEST_F(MainWindowTest, LoadsTheSettingsIntoTheControls)
{
    WriteIni({"[settings]", "constant=10", "popup=1", "alarm=1", "time=07:30", "file=bell.wav",
              "welcome=", "ph0=2", "ph1=7", "ph2=8", "ph9=18", "state=1",
              "[event1]", "time=13:15:00", "desc=Обед", "file=dinner.wav",
              "[event2]", "time=9:00:00", "desc=Планёрка", "file="});
    TfrmMain& form = Start();
    EXPECT_EQ(cboConstant()->currentIndex(), 10);
    EXPECT_TRUE(chkPopups()->isChecked());
    EXPECT_TRUE(chkAlarm()->isChecked());
    EXPECT_TRUE(txtAlarm()->isEnabled());
    EXPECT_TRUE(txtAlarmFile()->isEnabled());
    EXPECT_EQ(txtAlarm()->text(), QStringLiteral("07:30"));
    EXPECT_EQ(txtAlarmFile()->text(), QStringLiteral("bell.wav"));
    EXPECT_EQ(cbo(0)->currentIndex(), 2);
    EXPECT_EQ(cbo(1)->currentIndex(), 7);
    EXPECT_EQ(cbo(2)->currentIndex(), 8);
    EXPECT_EQ(cbo(3)->currentIndex(), 0);
    EXPECT_EQ(cbo(9)->currentIndex(), 18);
    // Sorted by time of day, whatever the section numbers; the first is bound.
    EXPECT_EQ(ItemTexts(*lstEvents()), QStringList({"09:00 - Планёрка", "13:15 - Обед"}));
    EXPECT_EQ(form.CurEventIndex(), 0);
    EXPECT_EQ(txtEvent()->text(), QStringLiteral("09:00"));
    EXPECT_EQ(txtDesc()->text(), QStringLiteral("Планёрка"));
    EXPECT_TRUE(txtDesc()->isEnabled());
}

// A hand-written alarm with a one-digit hour: a fault here leaves an alarm
// that never rings, or a save that writes "7 :00" back.
TEST_F(MainWindowTest, AOneDigitAlarmHourIsReadAsItsTimeAndWrittenBackWithItsZero)
{
    Touch("bell.wav");
    for (const char* written : {"7:30", " 7:30", "7 :30"}) {
        WriteIni({"[settings]", "alarm=1", QStringLiteral("time=") + written, "file=bell.wav", "ph0=2"});
        Now = DateTime::EncodeDateTime(2026, 12, 19, 7, 29, 30);
        TfrmMain& form = Start();
        EXPECT_EQ(txtAlarm()->text(), QStringLiteral("07:30")) << written;
        Now = DateTime::EncodeDateTime(2026, 12, 19, 7, 30, 0, 500);
        form.TimerTimer();
        EXPECT_TRUE(Sound.WaitForPlays(1, std::chrono::seconds(5))) << written << ": the alarm rings at 07:30";
        Button1()->click();
        EXPECT_EQ(IniValue("time"), QStringLiteral("07:30")) << written;
        Form.reset();
    }
}

// Hiding and exiting: a fault here writes the file when it must not, loses
// the settings on exit, or ends the program when the user only closed it.
TEST_F(MainWindowTest, CloseBoxHidesIntoTheTrayAndWritesNothing)
{
    TfrmMain& form = Start();
    form.close();
    EXPECT_TRUE(form.TrayActive());
    EXPECT_FALSE(form.Exiting());
    EXPECT_FALSE(IniExists());
}

TEST_F(MainWindowTest, MinimisingAndOkHideIntoTheTrayAndSaveStateZero)
{
    TfrmMain& form = Start();
    form.showMinimized();
    EXPECT_TRUE(form.TrayActive());
    EXPECT_EQ(IniValue("state"), QStringLiteral("0"));

    mnuActivate()->trigger();
    QFile::remove(IniPath());
    for (const char* ok : {"Button1", "btnOK2", "btnOK3"}) {
        mnuActivate()->trigger();
        Control<QPushButton>(ok)->click();
        EXPECT_TRUE(form.TrayActive());
        EXPECT_EQ(IniValue("state"), QStringLiteral("0"));
        QFile::remove(IniPath());
    }
}

TEST_F(MainWindowTest, SaveWritesTheSettingsSectionInItsKeyOrder)
{
    WriteIni({"[settings]"});
    Start();
    cboConstant()->setCurrentIndex(10);
    chkAlarm()->setChecked(true);
    txtAlarm()->setText("07:30");
    cbo(1)->setCurrentIndex(9);
    Button1()->click();
    EXPECT_EQ(IniBytes(),
              QByteArray("[settings]\r\nconstant=10\r\npopup=0\r\nalarm=1\r\ntime=07:30\r\nfile=\r\nwelcome=\r\n"
                         "ph0=0\r\nph1=9\r\nph2=0\r\nph3=0\r\nph4=0\r\nph5=0\r\nph6=0\r\nph7=0\r\nph8=0\r\nph9=0\r\n"
                         "state=0\r\n\r\n"));
}

TEST_F(MainWindowTest, ExitFromTheTrayMenuSavesStateZeroAndEnds)
{
    WriteIni({"[settings]", "state=0"});
    Start();
    EXPECT_EQ(RunUntilExit([&] { mnuExit()->trigger(); }), 0);
    EXPECT_EQ(IniValue("state"), QStringLiteral("0"));
}

TEST_F(MainWindowTest, ExitFromAnExitButtonSavesStateOneAndEnds)
{
    for (const char* exitButton : {"btnExit", "btnExit2", "btnExit3"}) {
        TfrmMain& form = Start();
        EXPECT_EQ(RunUntilExit([&] { Control<QPushButton>(exitButton)->click(); }), 0);
        EXPECT_EQ(IniValue("state"), QStringLiteral("1"));
        EXPECT_FALSE(form.isVisible());
        Form.reset();
        QFile::remove(IniPath());
    }
}

// "Close" on the task bar entry of the window that stands minimised in the
// tray's place (there is no tray here): it stays there and the clock goes
// on; only the exit commands and the session's signals end it.
TEST_F(MainWindowTest, CloseFromOutsideWithoutATrayLeavesTheWindowMinimisedAndTheClockRunning)
{
    WriteIni({"[settings]", "state=0", "constant=3"});
    TfrmMain& form = Start();
    ASSERT_TRUE(form.isMinimized());
    cboConstant()->setCurrentIndex(5);
    form.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isMinimized());
    EXPECT_TRUE(form.TrayActive());
    EXPECT_FALSE(form.Exiting());
    EXPECT_EQ(IniValue("constant"), QStringLiteral("3"));
}

// A failed save at exit is shown, then the user is asked whether to exit
// without saving: "Остаться" keeps the program running (and the next close
// saves again), "Выйти" ends it; without the question it could never end.
// Both boxes carry the program's name.
TEST_F(MainWindowTest, AFailedSaveOnExitAsksWhetherToExitWithoutSaving)
{
    TfrmMain& form = Start();
    // A folder where the file should be: it cannot be read, so nothing is written.
    ASSERT_TRUE(QDir().mkdir(IniPath()));
    Boxes.Answer = QStringLiteral("Остаться");
    btnExit()->click();
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Horalia"));
    EXPECT_EQ(Boxes.Boxes[1].Caption, QStringLiteral("Horalia"));
    EXPECT_EQ(Boxes.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains("horalia.ini"));
    EXPECT_EQ(Boxes.Boxes[1].Icon, QMessageBox::Question);
    EXPECT_EQ(Boxes.Boxes[1].Text, QStringLiteral("Настройки не сохранены. Выйти без сохранения?"));
    EXPECT_EQ(Boxes.Boxes[1].Parent, &form);
    EXPECT_EQ(Boxes.Boxes[1].ButtonCount, 2);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.TrayActive());
    EXPECT_TRUE(form.Exiting());

    // Still failing, answered "Выйти": the program ends without the file.
    Boxes.Answer = QStringLiteral("Выйти");
    EXPECT_EQ(RunUntilExit([&] { form.close(); }), 0);
    EXPECT_EQ(Boxes.Boxes.size(), 4u);
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(MainWindowTest, AfterAFailedSaveOnExitTheNextCloseSavesAgain)
{
    TfrmMain& form = Start();
    ASSERT_TRUE(QDir().mkdir(IniPath()));
    Boxes.Answer = QStringLiteral("Остаться");
    btnExit()->click();
    ASSERT_TRUE(QDir().rmdir(IniPath()));
    // The close box now takes the way out too.
    EXPECT_EQ(RunUntilExit([&] { form.close(); }), 0);
    EXPECT_EQ(IniValue("state"), QStringLiteral("1"));
    EXPECT_EQ(Boxes.Boxes.size(), 2u);
}

TEST_F(MainWindowTest, AFailedSaveOnMinimiseLeavesTheWindowInTheTray)
{
    TfrmMain& form = Start();
    ASSERT_TRUE(QDir().mkdir(IniPath()));
    RunHandler([&] { Button1()->click(); });
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_TRUE(form.TrayActive());
}

// The about window: modal, owned by the main window, gone once closed.
TEST_F(MainWindowTest, AboutOpensTheAboutWindowModallyAndDeletesIt)
{
    TfrmMain& form = Start();
    QPointer<TfrmAbout> shown;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        shown = frmAbout;
        ASSERT_NE(frmAbout, nullptr);
        wasModal = QApplication::activeModalWidget() == frmAbout;
        EXPECT_EQ(frmAbout->parentWidget(), &form);
        frmAbout->accept();
    });
    Control<QPushButton>("btnAbout2")->click();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(frmAbout, nullptr);
    EXPECT_TRUE(shown.isNull()) << "deleted after closing";
}

// Autostart: a fault here leaves a stale path in the entry, or swallows a
// failed write without telling the user.
TEST_F(MainWindowTest, AnExistingAutostartEntryTicksTheBoxAndIsRewrittenAtStartUp)
{
    AutostartEntry(AutostartPath()).write("/old/place/horalia");
    Start();
    EXPECT_TRUE(chkAutostart()->isChecked());
    QFile entry(AutostartPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_FALSE(text.contains("/old/place/horalia"));
    EXPECT_TRUE(text.contains(AutostartEntry::execValue(FileSystem::ExeName()).toUtf8()));
}

TEST_F(MainWindowTest, AnAutostartEntryMarkedDisabledLeavesTheBoxUntickedAndTheEntryAsItIs)
{
    for (const char* marker : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        AutostartEntry(AutostartPath()).write("/old/place/horalia");
        QFile entry(AutostartPath());
        ASSERT_TRUE(entry.open(QIODevice::Append));
        entry.write(marker);
        entry.close();
        const auto bytes = [&] {
            QFile file(AutostartPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        const QByteArray before = bytes();
        Start();
        EXPECT_FALSE(chkAutostart()->isChecked()) << marker;
        EXPECT_EQ(bytes(), before) << marker;
        Form.reset();
    }
}

TEST_F(MainWindowTest, TheAutostartBoxWritesAndRemovesTheEntry)
{
    Start();
    EXPECT_FALSE(chkAutostart()->isChecked());
    EXPECT_FALSE(QFile::exists(AutostartPath()));
    chkAutostart()->click();
    EXPECT_TRUE(QFile::exists(AutostartPath()));
    chkAutostart()->click();
    EXPECT_FALSE(QFile::exists(AutostartPath()));
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainWindowTest, AFailedAutostartWriteIsShownAndTheBoxIsUntickedAgain)
{
    TfrmMain& form = Start();
    // A file where the autostart folder should be: no entry can be written.
    QFile blocker(QFileInfo(AutostartPath()).path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    chkAutostart()->click();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Не удалось записать данные для 'Horalia'"));
    EXPECT_EQ(Boxes.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Boxes.Boxes[0].Parent, &form);
    EXPECT_EQ(Boxes.Boxes[0].ButtonCount, 1);
    EXPECT_FALSE(chkAutostart()->isChecked()) << "ticked, it promises a start at log-on that will not come";
    EXPECT_EQ(Boxes.Boxes.size(), 1u) << "unticking it again tried the entry once more";
}

// Catches a start that waits for ever on an autostart entry made a FIFO, or
// fills the memory from one that is a device or a huge file: each is refused
// with the settings file's message, and the start goes on with the box unticked.
TEST_F(MainWindowTest, AnAutostartEntryThatIsNoFileIsRefusedAtStartUp)
{
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
        {"a file larger than any entry",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.resize(AutostartEntry::MaxFileSize + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(AutostartPath());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(AutostartPath()).path()));
        ASSERT_TRUE(c.make(AutostartPath()));
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(AutostartPath()).constData(), &before), 0);
        Start();
        EXPECT_FALSE(chkAutostart()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(Boxes.Boxes.size(), size_t(1), 5000);
        EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Не удаётся открыть файл ") + AutostartPath());
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(AutostartPath()).constData(), &after), 0);
        EXPECT_TRUE(after.st_mode == before.st_mode && after.st_size == before.st_size && after.st_ino == before.st_ino)
            << "the entry was replaced";
        Form.reset();
        Boxes.Boxes.clear();
    }
}
