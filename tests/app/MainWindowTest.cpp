#include "MainWindowFixture.h"
#include "WaitUntil.h"

#include "AboutUnit.h"
#include "Application.h"
#include "AutostartEntry.h"
#include "Panel.h"
#include "eventunit.h"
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
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>

#include <sys/stat.h>

// Start-up: a fault here leaves the user without a window, or with one that
// shows other settings than the clock's: the built-in starting settings of a
// first start, the window shown on its first page.
TEST_F(MainWindowTest, StartsShownWithTheStartingSettingsWithoutASettingsFile)
{
    TfrmMain& form = Start();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(Shell().TrayActive());
    EXPECT_EQ(Model().Settings().State, 1);
    EXPECT_EQ(ctrlPages()->currentIndex(), 0);
    EXPECT_EQ(lstEvents()->count(), 0);
    EXPECT_EQ(form.CurEvent(), Reminders::NoId);
    EXPECT_EQ(cboConstant()->currentText(), QStringLiteral("1 час"));
    QStringList sequence;
    for (int number = 0; number < 10; ++number)
        sequence << cbo(number)->currentText();
    EXPECT_EQ(sequence, QStringList({"\"сейчас\"", "<часов>", "<минут>", "(нет)", "(нет)", "(нет)", "(нет)", "(нет)",
                                     "(нет)", "(нет)"}));
    EXPECT_FALSE(chkAlarm()->isChecked());
    EXPECT_FALSE(txtAlarm()->isEnabled());
    EXPECT_EQ(txtAlarm()->text(), QStringLiteral("00:00"));
    EXPECT_FALSE(IniExists());
    EXPECT_EQ(txtAlarmFile()->initialDir(), QStringLiteral("voicelib"));
    EXPECT_EQ(txtFile()->initialDir(), QStringLiteral("voicelib"));
    EXPECT_EQ(txtWelcome()->initialDir(), QStringLiteral("voicelib"));
}

TEST_F(MainWindowTest, StartsInTheTrayWithStateZeroAndComesBack)
{
    WriteIni({"[settings]", "state=0"});
    TfrmMain& form = Start();
    EXPECT_TRUE(Shell().TrayActive());
    // No notification area here: the window waits on the task bar instead.
    EXPECT_TRUE(form.isMinimized());

    mnuActivate()->trigger();
    EXPECT_FALSE(Shell().TrayActive());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(MainWindowTest, ADoubleClickOnTheTrayIconRestoresTheWindow)
{
    WriteIni({"[settings]", "state=0"});
    TfrmMain& form = Start();
    emit Shell().Tray->dblClick();
    EXPECT_FALSE(Shell().TrayActive());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

TEST_F(MainWindowTest, RestoringFromTheTaskBarCountsAsRestoringFromTheTray)
{
    WriteIni({"[settings]", "state=0"});
    const QByteArray before = IniBytes();
    TfrmMain& form = Start();
    // Shown this soon it would be a window manager that cannot minimise,
    // unless the time for that is none.
    Shell().Presence().setRefusedMinimiseMilliseconds(0);
    form.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Shell().TrayActive(); }));
    EXPECT_EQ(IniBytes(), before);
    // Minimised again by the user, it goes back into the tray and saves.
    form.showMinimized();
    EXPECT_TRUE(Shell().TrayActive());
    EXPECT_EQ(IniValue("state"), QStringLiteral("0"));
    EXPECT_NE(IniBytes(), before);
}

// The controls show the clock's settings and events, and follow a change
// the clock makes: catches a control showing another setting, or one left
// behind when the clock changes (a command, the tray menu).
TEST_F(MainWindowTest, TheControlsShowTheClocksSettingsAndFollowThem)
{
    WriteIni({"[settings]", "constant=10", "popup=1", "alarm=1", "time=7:30", "file=bell.wav", "welcome=hi.wav",
              "ph0=2", "ph1=7", "ph2=8", "ph9=18", "state=1",
              "[event1]", "time=13:15:00", "desc=Обед", "file=dinner.wav",
              "[event2]", "time=9:00:00", "desc=Планёрка", "file="});
    TfrmMain& form = Start();
    EXPECT_EQ(cboConstant()->currentIndex(), 10);
    EXPECT_TRUE(chkPopups()->isChecked());
    EXPECT_TRUE(chkAlarm()->isChecked());
    EXPECT_TRUE(txtAlarm()->isEnabled());
    EXPECT_TRUE(txtAlarmFile()->isEnabled());
    EXPECT_EQ(txtAlarm()->text(), QStringLiteral("07:30"));
    EXPECT_EQ(txtAlarm()->text(), Model().Settings().Time);
    EXPECT_EQ(txtAlarmFile()->text(), QStringLiteral("bell.wav"));
    EXPECT_EQ(txtWelcome()->text(), QStringLiteral("hi.wav"));
    for (int number = 0; number < 10; ++number)
        EXPECT_EQ(cbo(number)->currentIndex(), Model().Settings().Slots[number]) << "cbo" << number;
    EXPECT_EQ(cbo(9)->currentIndex(), 18);
    EXPECT_EQ(ListTexts(), QStringList({"09:00 - Планёрка", "13:15 - Обед"}));
    // The first is bound.
    EXPECT_EQ(form.CurEventIndex(), 0);
    EXPECT_EQ(txtEvent()->text(), QStringLiteral("09:00"));
    EXPECT_EQ(txtDesc()->text(), QStringLiteral("Планёрка"));
    EXPECT_TRUE(txtDesc()->isEnabled());
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia, будильник на 07:30"));

    Model().Set(&SSettings::Constant, 3);
    Model().Set(&SSettings::Alarm, false);
    Model().Set(&SSettings::Time, QStringLiteral("06:45"));
    Model().SetSlot(4, 12);
    Model().Set(&SSettings::Popup, false);
    Model().Set(&SSettings::Welcome, QString());
    EXPECT_EQ(cboConstant()->currentIndex(), 3);
    EXPECT_FALSE(chkAlarm()->isChecked());
    EXPECT_FALSE(txtAlarm()->isEnabled());
    EXPECT_EQ(txtAlarm()->text(), QStringLiteral("06:45"));
    EXPECT_EQ(cbo(4)->currentIndex(), 12);
    EXPECT_FALSE(chkPopups()->isChecked());
    EXPECT_EQ(txtWelcome()->text(), QString());
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia"));
}

// Each control writes its setting into the clock the moment it changes, as
// the clock acts on it at once: catches a control wired to another setting,
// or one that reaches the clock only at a save.
TEST_F(MainWindowTest, EachControlWritesItsSettingAtOnce)
{
    WriteIni({"[settings]"});
    Start();
    const SSettings& settings = Model().Settings();
    cboConstant()->setCurrentIndex(7);
    EXPECT_EQ(settings.Constant, 7);
    EXPECT_EQ(Model().IntervalMinutes(), 15);
    chkAlarm()->click();
    EXPECT_TRUE(settings.Alarm);
    txtAlarm()->setText("06:15");
    EXPECT_EQ(settings.Time, QStringLiteral("06:15"));
    txtAlarmFile()->setText("ring.wav");
    EXPECT_EQ(settings.File, QStringLiteral("ring.wav"));
    chkPopups()->click();
    EXPECT_TRUE(settings.Popup);
    txtWelcome()->setText("hello.wav");
    EXPECT_EQ(settings.Welcome, QStringLiteral("hello.wav"));
    for (int number = 0; number < 10; ++number) {
        cbo(number)->setCurrentIndex(number + 5);
        EXPECT_EQ(settings.Slots[number], number + 5) << "cbo" << number;
    }
    EXPECT_TRUE(Model().Timer().isArmed());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// The voice box on «Прочие»: catches a box that shows or writes another
// voice, a screen reader not told its name and value, and a synthesiser's
// failure that the page does not say, or goes on saying once the
// recordings are chosen.
TEST_F(MainWindowTest, TheVoiceBoxShowsTheVoiceAndWhetherTheSynthesiserAnswers)
{
    WriteIni({"[settings]", "voice=1"});
    Speech.SetAnswer(SpeechService::Outcome::Unavailable);
    Start();
    auto* voice = Control<QComboBox>("cboVoice");
    auto* failure = Control<QLabel>("lblVoiceFailure");
    EXPECT_EQ(voice->count(), 2);
    EXPECT_EQ(voice->itemText(0), QStringLiteral("Голос: записанные слова"));
    EXPECT_EQ(voice->itemText(1), QStringLiteral("Голос: синтезатор речи системы"));
    EXPECT_EQ(voice->currentIndex(), 1);
    EXPECT_EQ(voice->accessibleDescription(), voice->currentText());
    EXPECT_TRUE(WaitUntil([&] { return !failure->isHidden(); })) << "the failure is not said";
    EXPECT_EQ(failure->text(), QStringLiteral("Синтезатор речи не отвечает: говорят записанные слова."));

    voice->setCurrentIndex(0);
    EXPECT_EQ(Model().Settings().Voice, 0);
    EXPECT_TRUE(failure->isHidden());
    EXPECT_EQ(voice->accessibleDescription(), QStringLiteral("Голос: записанные слова"));
    Speech.SetAnswer(SpeechService::Outcome::Done);
    voice->setCurrentIndex(1);
    EXPECT_EQ(Model().Settings().Voice, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(failure->isHidden()) << "the failure before is said of the new choice";
}

// The controls of keeping quiet and the tray's «Без звука» show the clock's
// settings and write them: catches a control wired to another setting, the
// time fields open while quiet hours are off, the reminders' tick shut
// though the desktop's switch is followed, and a tray item or tooltip left
// behind when the mute changes.
TEST_F(MainWindowTest, TheQuietControlsAndTheTraysMuteFollowTheClock)
{
    WriteIni({"[settings]", "quiet=1", "quietfrom=22:30", "quietto=6:45", "mute=1", "state=1"});
    Start();
    const auto check = [&](const char* name) { return Control<QCheckBox>(name); };
    const auto field = [&](const char* name) { return Control<MaskEdit>(name); };
    QAction* mute = Shell().mnuPopup.actions().at(1);
    EXPECT_TRUE(check("chkQuiet")->isChecked());
    EXPECT_EQ(field("txtQuietFrom")->text(), QStringLiteral("22:30"));
    EXPECT_EQ(field("txtQuietTo")->text(), QStringLiteral("06:45"));
    EXPECT_TRUE(field("txtQuietFrom")->isEnabled());
    EXPECT_TRUE(check("chkDoNotDisturb")->isChecked()) << "followed unless the file says not";
    EXPECT_FALSE(check("chkQuietEvents")->isChecked());
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia: без звука"));

    check("chkQuiet")->click();
    EXPECT_FALSE(Model().Settings().Quiet);
    EXPECT_FALSE(field("txtQuietFrom")->isEnabled());
    EXPECT_FALSE(field("txtQuietTo")->isEnabled());
    EXPECT_TRUE(check("chkQuietEvents")->isEnabled());
    check("chkDoNotDisturb")->click();
    EXPECT_FALSE(Model().Settings().DoNotDisturb);
    EXPECT_FALSE(check("chkQuietEvents")->isEnabled()) << "nothing left that it belongs to";
    check("chkQuiet")->click();
    field("txtQuietTo")->setText("07:15");
    EXPECT_EQ(Model().Settings().QuietTo, QStringLiteral("07:15"));
    check("chkQuietEvents")->click();
    EXPECT_TRUE(Model().Settings().QuietEvents);

    mute->trigger();
    EXPECT_FALSE(Model().Settings().Mute);
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia"));
    Model().SetMute(true);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia: без звука"));
}

// The buttons and the tray icon speak through the clock: catches a "Сказать"
// that is not wired, and a right or middle click that speaks.
TEST_F(MainWindowTest, EverySayButtonAndALeftTrayClickSpeak)
{
    WriteIni({"[settings]", "ph0=2"});
    Touch("voicelib/now.wav");
    Start();
    int expected = 0;
    for (const char* say : {"btnSay", "btnSay2", "btnSay3"}) {
        Control<QPushButton>(say)->click();
        ASSERT_EQ(Sound.SettledPaths().size(), ++expected) << say;
    }
    emit Shell().Tray->click(Qt::RightButton, Qt::NoModifier, QPoint());
    emit Shell().Tray->click(Qt::MiddleButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(Sound.SettledPaths().size(), expected);
    emit Shell().Tray->click(Qt::LeftButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(Sound.SettledPaths().size(), expected + 1);
}

// The clock's popups open as windows of their own, in the order it asks for
// them, the last one frmEvent.
TEST_F(MainWindowTest, TheClocksPopupsOpenInOrder)
{
    WriteIni({"[settings]", "popup=1", "alarm=1", "time=07:00", "[event1]", "time=7:00:00", "desc=Зарядка",
              "[event2]", "time=7:00:00", "desc=Чай"});
    Now = DateTime::EncodeDateTime(2026, 12, 19, 6, 59, 30);
    Start();
    TickAt(DateTime::EncodeDateTime(2026, 12, 19, 7, 0, 0, 2));
    EXPECT_EQ(PopupTexts(), QStringList({"Зарядка", "Чай", "ЗВЕНИТ БУДИЛЬНИК!!!"}));
    EXPECT_EQ(Child<Panel>(*frmEvent, "pnlText")->caption(), QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!"));
}

// Hiding and exiting: a fault here writes the file when it must not, loses
// the settings on exit, or ends the program when the user only closed it.
TEST_F(MainWindowTest, CloseBoxHidesIntoTheTrayAndWritesNothing)
{
    TfrmMain& form = Start();
    form.close();
    EXPECT_TRUE(Shell().TrayActive());
    EXPECT_FALSE(Shell().Exiting());
    EXPECT_FALSE(IniExists());
}

TEST_F(MainWindowTest, MinimisingAndOkHideIntoTheTrayAndSaveStateZero)
{
    TfrmMain& form = Start();
    form.showMinimized();
    EXPECT_TRUE(Shell().TrayActive());
    EXPECT_EQ(IniValue("state"), QStringLiteral("0"));

    mnuActivate()->trigger();
    QFile::remove(IniPath());
    for (const char* ok : {"Button1", "btnOK2", "btnOK3"}) {
        mnuActivate()->trigger();
        Control<QPushButton>(ok)->click();
        EXPECT_TRUE(Shell().TrayActive());
        EXPECT_EQ(IniValue("state"), QStringLiteral("0"));
        QFile::remove(IniPath());
    }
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
        Stop();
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
    EXPECT_TRUE(Shell().TrayActive());
    EXPECT_FALSE(Shell().Exiting());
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
    EXPECT_FALSE(Shell().TrayActive());
    EXPECT_TRUE(Shell().Exiting());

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
    Start();
    ASSERT_TRUE(QDir().mkdir(IniPath()));
    RunHandler([&] { Button1()->click(); });
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_TRUE(Shell().TrayActive());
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

// Autostart: the box shows the clock's entry and writes it; a failed write
// is shown over the window. A fault here shows the box other than the entry
// is, or swallows the failure.
TEST_F(MainWindowTest, AnExistingAutostartEntryTicksTheBox)
{
    AutostartEntry(AutostartPath()).write("/old/place/horalia");
    Start();
    EXPECT_TRUE(chkAutostart()->isChecked());
    EXPECT_TRUE(Model().Autostart());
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
        Stop();
        Boxes.Boxes.clear();
    }
}
