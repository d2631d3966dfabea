#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AboutUnit.h"
#include "AccessibleRole.h"
#include "Application.h"
#include "ChoiceLists.h"
#include "Clock.h"
#include "ClockShell.h"
#include "ComboDropDown.h"
#include "ControlColor.h"
#include "EventMenuImages.h"
#include "SpokenComboValue.h"
#include "VoiceFiles.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(Clock& clock, ClockShell& shell, QWidget* parent)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::TfrmMain>())
    , FClock(clock)
    , FShell(shell)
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
    FUi->cboVoice->addItems(ChoiceLists::VoiceTexts());
    SpeakCurrentItem(*FUi->cboVoice);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    CenterOnScreen(*this);
    setWindowIcon(ClockShell::ProgramIcon());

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
    ShowSettings();
    ConnectSettings();
    ConnectEvents();
    chkAlarmClick();
    chkQuietClick();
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

// ---- Hiding into the tray and the exit ----

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The window stays unless the close goes ahead: a save that fails on the
    // way out leaves everything as it was.
    event->setAccepted(FShell.CloseGoesAhead());
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates oldState = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    FShell.WindowStateChanged(oldState);
    if (isMinimized() && !(oldState & Qt::WindowMinimized) && !FShell.TrayActive())
        Application::runHandler([this] { AppEventsMinimize(); });
}

void TfrmMain::AppEventsMinimize()
{
    if (RefuseInvalidEventTime())
        return;
    if (!FShell.TrayActive())
        FShell.HideIntoTray();
    FClock.SaveSettings();
}

void TfrmMain::btnExitClick()
{
    if (RefuseInvalidEventTime())
        return;
    FShell.Exit();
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

void TfrmMain::btnSayClick()
{
    FClock.Perform(InstanceCommand::Say);
}

void TfrmMain::chkAutostartClick()
{
    // Not when the box only follows the clock.
    if (FUi->chkAutostart->isChecked() != FClock.Autostart())
        FClock.SetAutostart(FUi->chkAutostart->isChecked());
}

// ---- The reminder list's menu and focus ----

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
