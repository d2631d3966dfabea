#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AboutUnit.h"
#include "AccessibleRole.h"
#include "Application.h"
#include "ChoiceLists.h"
#include "Clock.h"
#include "ComboDropDown.h"
#include "ControlColor.h"
#include "EventMenuImages.h"
#include "Exception.h"
#include "ExitQuestion.h"
#include "SpokenComboValue.h"
#include "VoiceFiles.h"
#include "WindowPlacement.h"
#include "eventunit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QShortcut>

TfrmMain* frmMain = nullptr;

// The resources live in a static library; without this the linker may drop them.
static QIcon ProgramIcon()
{
    Q_INIT_RESOURCE(horalia);
    return QIcon(QStringLiteral(":/icons/horalia.svg"));
}

TfrmMain::TfrmMain(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , FTray(*this, [this] { mnuActivateClick(); })
    , Tray(&FTray.Icon())
    , FUi(std::make_unique<Ui::TfrmMain>())
    , FClock(clock)
{
    SetAccessibleRole(*this, QAccessible::Window);
    FUi->setupUi(this);
    FUi->cboConstant->addItems(ChoiceLists::IntervalTexts());
    SpeakCurrentItem(*FUi->cboConstant);
    LimitDropDownToMaxVisibleItems(*FUi->cboConstant);
    for (int number = 0; number < ChoiceLists::SlotCount; ++number) {
        Slot(number)->addItems(ChoiceLists::SlotItemTexts());
        SpeakCurrentItem(*Slot(number));
        LimitDropDownToMaxVisibleItems(*Slot(number));
    }
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    CenterOnScreen(*this);

    setWindowIcon(ProgramIcon());
    // The launcher's name: the desktop groups the window with it (Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(HORALIA_APPSTREAM_ID));
    Tray->setIcon(windowIcon());
    mnuPopup = new QMenu(this);
    mnuPopup->addAction(FUi->mnuActivate);
    mnuPopup->addAction(FUi->mnuMute);
    mnuPopup->addSeparator();
    mnuPopup->addAction(FUi->mnuExit);
    Tray->setPopupMenu(mnuPopup);

    FUi->mnuAdd->setIcon(BlankPageImage());
    FUi->mnuPlay->setIcon(PlayImage());
    FUi->mnuDel->setIcon(CrossImage());
    mnuEvents = new QMenu(this);
    mnuEvents->addAction(FUi->mnuAdd);
    mnuEvents->addAction(FUi->mnuPlay);
    mnuEvents->addAction(FUi->mnuDel);

    ConnectHandlers();
    FUi->txtAlarmFile->setInitialDir(VoiceFiles::FolderName());
    FUi->txtFile->setInitialDir(VoiceFiles::FolderName());
    FUi->txtWelcome->setInitialDir(VoiceFiles::FolderName());
    FClock.Start();
    for (const QString& notice : FClock.StartNotices())
        Application::showExceptionWithoutWaiting(notice);
    ShowSettings();
    ConnectSettings();
    ConnectEvents();
    chkAlarmClick();
    chkQuietClick();
    if (FClock.Settings().State != 0)
        ShowWindow();
    else
        HideIntoTray();
    FClock.PlayWelcome();
}

TfrmMain::~TfrmMain()
{
    FClock.SetEditorCommit({});
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::ConnectHandlers()
{
    for (QPushButton* ok : {FUi->Button1, FUi->btnOK2, FUi->btnOK3})
        connect(ok, &QPushButton::clicked, this, Application::guarded([this] { AppEventsMinimize(); }));
    for (QPushButton* say : {FUi->btnSay, FUi->btnSay2, FUi->btnSay3})
        connect(say, &QPushButton::clicked, this, Application::guarded([this] { btnSayClick(); }));
    for (QPushButton* exit : {FUi->btnExit, FUi->btnExit2, FUi->btnExit3})
        connect(exit, &QPushButton::clicked, this, Application::guarded([this] { btnExitClick(); }));
    for (QPushButton* about : {FUi->btnAbout, FUi->btnAbout2, FUi->btnAbout3})
        connect(about, &QPushButton::clicked, this, Application::guarded([this] { btnAboutClick(); }));

    connect(FUi->mnuActivate, &QAction::triggered, this, Application::guarded([this] { mnuActivateClick(); }));
    connect(FUi->mnuExit, &QAction::triggered, this, Application::guarded([this] { mnuExitClick(); }));
    connect(Tray, &TrayIcon::click, this,
            Application::guarded([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
                TrayClick(button);
            }));
    connect(Tray, &TrayIcon::dblClick, this, Application::guarded([this] { TrayDblClick(); }));

    connect(&FClock, &Clock::popupRequested, this, [this](const QString& text) { ShowEventPopup(this, text); });
    connect(&FClock, &Clock::autostartFailed, this, [this](const QString& message) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), message, QMessageBox::Ok, this);
        box.exec();
    });
    connect(&FClock, &Clock::showRequested, this, Application::guarded([this] { mnuActivateClick(); }));
    connect(&FClock, &Clock::quitRequested, this, Application::guarded([this] { mnuExitClick(); }));
    FClock.SetWakeUpRunner(&Application::runHandler);

    // Ctrl+Tab turns the pages from any control: a combo box or a list would
    // take the key for itself before the page control sees it.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}) {
        const int step = keys[0].keyboardModifiers() & Qt::ShiftModifier ? -1 : 1;
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step] {
            const int count = FUi->ctrlPages->count();
            FUi->ctrlPages->setCurrentIndex((FUi->ctrlPages->currentIndex() + step + count) % count);
        });
    }
}

// ---- Start-up, tray and exit ----

void TfrmMain::ShowWindow()
{
    FTray.showWindow();
    RememberState();
}

void TfrmMain::HideIntoTray()
{
    FTray.hideIntoTray();
    RememberState();
}

void TfrmMain::RestoreFromTray()
{
    FTray.restore();
    RememberState();
}

void TfrmMain::RememberState()
{
    FClock.Set(&SSettings::State, FTray.isActive() ? 0 : 1);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The window stays unless FormClose lets it go: a save that fails on the
    // way out leaves everything as it was.
    event->ignore();
    // A request that comes while a box of the last one waits for its answer
    // (a signal, the window manager) has that answer to wait for too.
    if (FClosing)
        return;
    const QScopedValueRollback<bool> closing(FClosing, true);
    bool closes = false;
    Application::runHandler([&] {
        TCloseAction action = caHide;
        FormClose(action);
        closes = action != caNone;
    });
    if (!closes)
        return;
    event->accept();
    // exit(), not quit(): quit() would ask every window to close once more.
    QCoreApplication::exit(0);
}

void TfrmMain::FormClose(TCloseAction& Action)
{
    if (!FExiting) {
        // Without a tray that shows the icon the window stands on the task
        // bar in its place (on sway, in plain view): a close puts it back
        // there, and the clock goes on.
        if (!FTray.isHiddenInTray()) {
            Action = caNone;
            if (!RefuseInvalidEventTime())
                HideIntoTray();
            return;
        }
        // Hidden, the window is closed only from outside: the session ends.
        // Nothing may be lost: it is the exit command.
        FExiting = true;
    }
    if (!SaveSettingsOnExit()) {
        Action = caNone;
        return;
    }
    FClock.Stop();
}

bool TfrmMain::SaveSettingsOnExit()
{
    try {
        FClock.SaveSettings();
        return true;
    } catch (const Exception& error) {
        Application::showException(error.message());
        return ConfirmExitWithoutSaving(this);
    }
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates oldState = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    FTray.windowStateChanged(oldState);
    if (isMinimized() && !(oldState & Qt::WindowMinimized) && !FTray.isActive())
        Application::runHandler([this] { AppEventsMinimize(); });
}

void TfrmMain::PopupEventsMenu(const QPoint& position)
{
    mnuEventsPopup();
    mnuEvents->popup(FUi->lstEvents->viewport()->mapToGlobal(position));
}

// The menu key and Shift+F10 open the list's menu at its current item, so
// that it is there without a mouse.
static bool IsMenuKey(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Menu && key.modifiers() == Qt::NoModifier)
           || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the list, which would select another item or none, while
    // the time typed for the bound one is refused: the click is dropped.
    if (watched == FUi->lstEvents->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::ContextMenu)
        && RefuseInvalidEventTime())
        return true;
    if (watched == FUi->lstEvents && event->type() == QEvent::KeyPress && IsMenuKey(*static_cast<QKeyEvent*>(event))) {
        const QRect current = FUi->lstEvents->visualItemRect(FUi->lstEvents->currentItem());
        PopupEventsMenu(current.isValid() ? current.center() : QPoint());
        return true;
    }
    if (watched != FUi->lstEvents || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
        return QWidget::eventFilter(watched, event);
    // Only a move between the window's own controls enters or leaves the
    // list; a message box or a menu taking the activation does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool withinWindow = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    // A time that is refused is reported by its field, which takes the focus
    // back: the focus never really moves between that field and the list.
    if (withinWindow && !EventTimeInvalid())
        Application::runHandler([this] { lstEventsEnter(); });
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::AppEventsMinimize()
{
    if (RefuseInvalidEventTime())
        return;
    if (!FTray.isActive())
        HideIntoTray();
    FClock.SaveSettings();
}

void TfrmMain::mnuActivateClick()
{
    RestoreFromTray();
}

void TfrmMain::TrayDblClick()
{
    RestoreFromTray();
}

void TfrmMain::mnuExitClick()
{
    FExiting = true;
    close();
}

void TfrmMain::btnExitClick()
{
    if (RefuseInvalidEventTime())
        return;
    FExiting = true;
    close();
}

void TfrmMain::chkAlarmClick()
{
    const bool on = FUi->chkAlarm->isChecked();
    SetControlEnabled(*FUi->txtAlarm, on);
    SetControlEnabled(*FUi->txtAlarmFile, on);
}

void TfrmMain::btnAboutClick()
{
    frmAbout = new TfrmAbout(this);
    frmAbout->exec();
    delete frmAbout;
    frmAbout = nullptr;
}

// ---- Announcements ----

void TfrmMain::btnSayClick()
{
    FClock.Perform(InstanceCommand::Say);
}

void TfrmMain::TrayClick(Qt::MouseButton Button)
{
    if (Button == Qt::LeftButton)
        FClock.Perform(InstanceCommand::Say);
}

// ---- Autostart ----

void TfrmMain::chkAutostartClick()
{
    // Not when the box only follows the clock.
    if (FUi->chkAutostart->isChecked() != FClock.Autostart())
        FClock.SetAutostart(FUi->chkAutostart->isChecked());
}
