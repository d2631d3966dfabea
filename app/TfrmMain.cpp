#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AboutUnit.h"
#include "AccessibleRole.h"
#include "Application.h"
#include "AutostartEntry.h"
#include "CPlayer.h"
#include "ChoiceLists.h"
#include "ComboDropDown.h"
#include "Composer.h"
#include "ControlColor.h"
#include "Dtunit.h"
#include "EventMenuImages.h"
#include "Exception.h"
#include "ExitQuestion.h"
#include "FileSystem.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"
#include "SpokenComboValue.h"
#include "VoiceFiles.h"
#include "WindowPlacement.h"
#include "eventunit.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSignalBlocker>
#include <QMenu>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

TfrmMain* frmMain = nullptr;

// The resources live in a static library; without this the linker may drop them.
static QIcon ProgramIcon()
{
    Q_INIT_RESOURCE(horalia);
    return QIcon(QStringLiteral(":/icons/horalia.svg"));
}

TfrmMain::TfrmMain(const QString& programFolder, QWidget* parent)
    : QWidget(parent)
    , FTray(*this, [this] { mnuActivateClick(); })
    , Tray(&FTray.Icon())
    , Timer(new WallClockTimer(this))
    , FUi(std::make_unique<Ui::TfrmMain>())
    , FScheduler(*this)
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
    // Armed from the start; the first wake-up can only come once the event loop runs.
    Timer->armAfter(0);

    try {
        FUi->chkAutostart->setChecked(AutostartEntry().isEnabled());
    } catch (const Exception& error) {
        // Start-up goes on with the box as it is; the entry is left alone.
        Application::showExceptionWithoutWaiting(error.message());
    }
    FCurEventIndex = -1;
    FCurEvent = nullptr;
    FExiting = false;
    FPlayer = std::make_unique<CPlayer>();
    // The voice library and the settings are found from here; without it the
    // clock still runs, but the user must learn why its words are missing.
    if (!FileSystem::SetCurrentDirectory(programFolder))
        qWarning(
            "horalia: cannot enter the program folder %s: %s; the voice files beside the program will not be found",
            qUtf8Printable(programFolder), std::strerror(errno));
    QString distrust;
    FSettingsPath = SettingsLocation::SettingsFilePath(programFolder, &distrust);
    if (!distrust.isEmpty())
        Application::showExceptionWithoutWaiting(distrust);
    FUi->txtAlarmFile->setInitialDir(VoiceFiles::FolderName());
    FUi->txtFile->setInitialDir(VoiceFiles::FolderName());
    FUi->txtWelcome->setInitialDir(VoiceFiles::FolderName());
    const int state = LoadSettings();
    chkAlarmClick();
    UpdateTrayHint();
    if (state != 0)
        FTray.showWindow();
    else
        FTray.hideIntoTray();
    FScheduler.Start(DateTime::WallNow());
    if (!FUi->txtWelcome->text().isEmpty())
        FPlayer->Play(FUi->txtWelcome->text());
}

TfrmMain::~TfrmMain()
{
    // The exit command frees these; a close from outside ends the program
    // without it, and the memory must still go back.
    EventList::FreeEvents(*FUi->lstEvents);
    if (frmMain == this)
        frmMain = nullptr;
}

QString TfrmMain::ExecutableFolder()
{
    return FileSystem::ExtractFilePath(FileSystem::ExeName());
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

    // toggled, not clicked: a change made by the program runs the handler too.
    connect(FUi->chkAlarm, &QCheckBox::toggled, this, Application::guarded([this] { chkAlarmClick(); }));
    connect(FUi->chkAutostart, &QCheckBox::toggled, this, Application::guarded([this] { chkAutostartClick(); }));
    connect(FUi->chkAlarm, &QCheckBox::toggled, this, [this] { UpdateTrayHint(); });
    connect(FUi->txtAlarm, &QLineEdit::textChanged, this, [this] { UpdateTrayHint(); });

    connect(FUi->mnuActivate, &QAction::triggered, this, Application::guarded([this] { mnuActivateClick(); }));
    connect(FUi->mnuExit, &QAction::triggered, this, Application::guarded([this] { mnuExitClick(); }));
    connect(Tray, &TrayIcon::click, this,
            Application::guarded([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
                TrayClick(button);
            }));
    connect(Tray, &TrayIcon::dblClick, this, Application::guarded([this] { TrayDblClick(); }));

    connect(FUi->lstEvents, &QListWidget::itemSelectionChanged, this,
            Application::guarded([this] { lstEventsClick(); }));
    FUi->lstEvents->installEventFilter(this);
    connect(FUi->ctrlPages, &QTabWidget::currentChanged, this, Application::guarded([this] { lstEventsEnter(); }));
    connect(FUi->lstEvents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { PopupEventsMenu(position); });
    connect(FUi->mnuAdd, &QAction::triggered, this, Application::guarded([this] { mnuAddClick(); }));
    connect(FUi->mnuPlay, &QAction::triggered, this, Application::guarded([this] { mnuPlayClick(); }));
    connect(FUi->mnuDel, &QAction::triggered, this, Application::guarded([this] { mnuDelClick(); }));
    connect(Timer, &WallClockTimer::woken, this, Application::guarded([this] { TimerTimer(); }));

    // An edit of what the tick reads is looked at within the current minute,
    // from the event loop once the edit is done.
    const auto settingsChanged = [this] {
        FScheduler.SettingsChanged();
        Timer->armAfter(0);
    };
    connect(FUi->cboConstant, &QComboBox::currentIndexChanged, this, settingsChanged);
    connect(FUi->chkAlarm, &QCheckBox::toggled, this, settingsChanged);
    connect(FUi->txtAlarm, &QLineEdit::textChanged, this, settingsChanged);
    const QAbstractItemModel* events = FUi->lstEvents->model();
    connect(events, &QAbstractItemModel::rowsInserted, this, settingsChanged);
    connect(events, &QAbstractItemModel::dataChanged, this, settingsChanged);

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
            FTray.hideIntoTray();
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
    EventList::FreeEvents(*FUi->lstEvents);
    // The sound stops with the program: a long alarm song would hold the end.
    FPlayer->Stop();
    FPlayer.reset();
}

bool TfrmMain::SaveSettingsOnExit()
{
    try {
        SaveSettings();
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
    // A time left half typed is reported by its field, which takes the focus
    // back: the focus never really moves between that field and the list.
    const bool halfTypedTime = FUi->txtEvent->isModified() && !FUi->txtEvent->hasValidTime();
    if (withinWindow && !halfTypedTime)
        Application::runHandler([this] { lstEventsEnter(); });
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::UpdateTrayHint()
{
    QString hint = QStringLiteral("Horalia");
    // Only an alarm that will ring: one typed out of range never does.
    if (FUi->chkAlarm->isChecked() && FUi->txtAlarm->hasValidTime())
        hint += QStringLiteral(", будильник на ") + MaskEdit::NormalizedTime(FUi->txtAlarm->text());
    Tray->setHint(hint);
}

void TfrmMain::AppEventsMinimize()
{
    if (!FTray.isActive())
        FTray.hideIntoTray();
    SaveSettings();
}

void TfrmMain::mnuActivateClick()
{
    FTray.restore();
}

void TfrmMain::TrayDblClick()
{
    FTray.restore();
}

void TfrmMain::mnuExitClick()
{
    FExiting = true;
    close();
}

void TfrmMain::btnExitClick()
{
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

QComboBox* TfrmMain::Slot(int number) const
{
    QComboBox* const combos[ChoiceLists::SlotCount] = {FUi->cbo0, FUi->cbo1, FUi->cbo2, FUi->cbo3, FUi->cbo4,
                                                       FUi->cbo5, FUi->cbo6, FUi->cbo7, FUi->cbo8, FUi->cbo9};
    return combos[number];
}

void TfrmMain::Say(bool alarm, const QString& prefix)
{
    if (FPlayer)  // gone once an exit has got through
        FPlayer->Play(Playlist(alarm, prefix, DateTime::Now()));
}

QString TfrmMain::Playlist(bool alarm, const QString& prefix, TDateTime moment) const
{
    return Composer::JoinPlaylist(alarm, FUi->txtAlarmFile->text(), prefix, SpokenPart(moment));
}

QString TfrmMain::SpokenPart(TDateTime moment) const
{
    QStringList tokens;
    tokens.append(DateTime::FormatTimestamp(moment));
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        AddSlotToken(*Slot(number), tokens);
    QString spoken;
    ExpandTokens(tokens, spoken);
    return spoken;
}

void TfrmMain::TimerTimer()
{
    const DateTime::WallTime now = DateTime::WallNow();
    // Armed a second ahead first, so that a tick ending in an exception is tried again.
    Timer->armAfter(Scheduler::PrepareMsecs);
    FScheduler.Tick(now);
    const WakePlan plan = FScheduler.PlanWake(now);
    // The sound is made ready for the first file of what plays next (the
    // alarm's, an event's or the first word), which then leaves on the
    // minute however slow the server is to open a stream.
    if (plan.prepare && FPlayer)
        FPlayer->Prepare(Playlist(plan.forecast.alarm, plan.forecast.prefix, DateTime::LocalOf(plan.next)));
    // Counted from a fresh reading: the time this wake-up took is not added
    // to the sleep, which on a fast test clock would be seconds.
    if (plan.wakeAt == Scheduler::NoInstant)
        Timer->disarm();
    else
        Timer->armAfter(plan.wakeAt - DateTime::WallNow().utcMsecs);
}

int TfrmMain::IntervalMinutes() const
{
    return ChoiceLists::IntervalMinutes(FUi->cboConstant->currentIndex());
}

bool TfrmMain::AlarmChecked() const
{
    return FUi->chkAlarm->isChecked();
}

QString TfrmMain::AlarmText() const
{
    return FUi->txtAlarm->text();
}

bool TfrmMain::PopupsChecked() const
{
    return FUi->chkPopups->isChecked();
}

int TfrmMain::IntervalItemIndex() const
{
    return FUi->cboConstant->currentIndex();
}

int TfrmMain::EventCount() const
{
    return FUi->lstEvents->count();
}

SEVENT* TfrmMain::EventAt(int index) const
{
    return EventList::EventAt(*FUi->lstEvents, index);
}

void TfrmMain::ShowPopup(const QString& text)
{
    ShowEventPopup(this, text);
}

void TfrmMain::AddSlotToken(const QComboBox& slot, QStringList& tokens) const
{
    const QString token = Composer::SlotToken(slot.currentIndex());
    if (!token.isEmpty())
        tokens.append(token);
}

void TfrmMain::btnSayClick()
{
    Say(false, QString());
}

void TfrmMain::TrayClick(Qt::MouseButton Button)
{
    if (Button == Qt::LeftButton)
        Say(false, QString());
}

// ---- Autostart ----

void TfrmMain::chkAutostartClick()
{
    try {
        const AutostartEntry entry;
        if (FUi->chkAutostart->isChecked())
            entry.write(FileSystem::ExeName());
        else
            entry.remove();
    } catch (const Exception& error) {
        // Ticked, the box would promise a start at log-on that will not come.
        // Unticked without this handler: the entry that failed is left alone.
        if (FUi->chkAutostart->isChecked()) {
            const QSignalBlocker quiet(FUi->chkAutostart);
            FUi->chkAutostart->setChecked(false);
        }
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), error.message(), QMessageBox::Ok, this);
        box.exec();
    }
}
