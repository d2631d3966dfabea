#include "ClockShell.h"

#include "Application.h"
#include "Clock.h"
#include "Exception.h"
#include "ExitQuestion.h"
#include "TfrmMain.h"
#include "TrayIcon.h"
#include "eventunit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScopedValueRollback>

#include <algorithm>

// The resources live in a static library; without this the linker may drop them.
QIcon ClockShell::ProgramIcon()
{
    Q_INIT_RESOURCE(horalia);
    return QIcon(QStringLiteral(":/icons/horalia.svg"));
}

ClockShell::ClockShell(Clock& clock)
    : FClock(clock)
    , FTray([this]() -> QWidget& { return MakeWindow(); }, [this] { mnuActivateClick(); })
    , Tray(&FTray.Icon())
    , mnuActivate(QStringLiteral("Открыть..."))
    , mnuMute(QStringLiteral("Без звука"))
    , mnuExit(QStringLiteral("Выход"))
{
    // The launcher's name: the desktop groups the window with it (Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(HORALIA_APPSTREAM_ID));
    Tray->setIcon(ProgramIcon());
    mnuActivate.setObjectName(QStringLiteral("mnuActivate"));
    mnuMute.setObjectName(QStringLiteral("mnuMute"));
    mnuMute.setCheckable(true);
    mnuExit.setObjectName(QStringLiteral("mnuExit"));
    mnuPopup.addAction(&mnuActivate);
    mnuPopup.addAction(&mnuMute);
    mnuPopup.addSeparator();
    mnuPopup.addAction(&mnuExit);
    Tray->setPopupMenu(&mnuPopup);

    connect(&mnuActivate, &QAction::triggered, this, Application::guarded([this] { mnuActivateClick(); }));
    connect(&mnuMute, &QAction::toggled, this, [this](bool on) { FClock.SetMute(on); });
    connect(&mnuExit, &QAction::triggered, this, Application::guarded([this] { mnuExitClick(); }));
    connect(Tray, &TrayIcon::click, this,
            Application::guarded([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) { TrayClick(button); }));
    connect(Tray, &TrayIcon::dblClick, this, Application::guarded([this] { TrayDblClick(); }));

    connect(&FClock, &Clock::settingsChanged, this, [this] { ShowSettings(); });
    connect(&FClock, &Clock::popupRequested, this, [this](const QString& text) { ShowPopup(text); });
    connect(&FClock, &Clock::autostartFailed, this, [this](const QString& message) { ShowAutostartFailure(message); });
    connect(&FClock, &Clock::showRequested, this, Application::guarded([this] { mnuActivateClick(); }));
    connect(&FClock, &Clock::quitRequested, this, Application::guarded([this] { Exit(); }));
    FClock.SetWakeUpRunner(&Application::runHandler);
}

ClockShell::~ClockShell()
{
    // Before the tray that places it, and before the clock it shows.
    FWindow.reset();
    for (const QPointer<TfrmEvent>& popup : FPopups)
        delete popup.data();
}

void ClockShell::Start()
{
    FClock.Start();
    for (const QString& notice : FClock.StartNotices())
        Application::showExceptionWithoutWaiting(notice);
    ShowSettings();
    if (FClock.Settings().State != 0) {
        FTray.showWindow();
        RememberState();
    } else {
        HideIntoTray();
    }
    FClock.PlayWelcome();
}

void ClockShell::ShowSettings()
{
    Tray->setHint(FClock.TrayHint());
    mnuMute.setChecked(FClock.Settings().Mute);
}

TfrmMain& ClockShell::MakeWindow()
{
    FWindow = std::make_unique<TfrmMain>(FClock, *this);
    frmMain = FWindow.get();
    return *FWindow;
}

void ClockShell::ShowPopup(const QString& text)
{
    FPopups.erase(std::remove(FPopups.begin(), FPopups.end(), nullptr), FPopups.end());
    FPopups.emplace_back(ShowEventPopup(nullptr, text));
}

std::vector<TfrmEvent*> ClockShell::OpenPopups() const
{
    std::vector<TfrmEvent*> open;
    for (const QPointer<TfrmEvent>& popup : FPopups)
        if (popup && popup->isVisible())
            open.push_back(popup.data());
    return open;
}

void ClockShell::ShowAutostartFailure(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), message, QMessageBox::Ok, FWindow.get());
    box.exec();
}

// ---- The tray ----

void ClockShell::TrayClick(Qt::MouseButton Button)
{
    if (Button == Qt::LeftButton)
        FClock.Perform(InstanceCommand::Say);
}

void ClockShell::TrayDblClick()
{
    RestoreFromTray();
}

void ClockShell::mnuActivateClick()
{
    RestoreFromTray();
}

void ClockShell::mnuExitClick()
{
    Exit();
}

void ClockShell::HideIntoTray()
{
    FTray.hideIntoTray();
    RememberState();
}

void ClockShell::RestoreFromTray()
{
    FTray.restore();
    RememberState();
}

void ClockShell::RememberState()
{
    FClock.Set(&SSettings::State, FTray.isActive() ? 0 : 1);
}

void ClockShell::WindowStateChanged(Qt::WindowStates oldState)
{
    FTray.windowStateChanged(oldState);
}

// ---- The way out ----

void ClockShell::Exit()
{
    FExiting = true;
    // Through the window when there is one, which closes as the clock ends.
    if (FWindow)
        FWindow->close();
    else
        CloseGoesAhead();
}

bool ClockShell::CloseGoesAhead()
{
    // A request that comes while a box of the last one waits for its answer
    // (a signal, the window manager) has that answer to wait for too.
    if (FClosing)
        return false;
    const QScopedValueRollback<bool> closing(FClosing, true);
    bool closes = false;
    Application::runHandler([&] {
        TCloseAction action = caHide;
        FormClose(action);
        closes = action != caNone;
    });
    // exit(), not quit(): quit() would ask every window to close once more.
    if (closes)
        QCoreApplication::exit(0);
    return closes;
}

void ClockShell::FormClose(TCloseAction& Action)
{
    if (!FExiting) {
        // Without a tray that shows the icon the window stands on the task
        // bar in its place (on sway, in plain view): a close puts it back
        // there, and the clock goes on.
        if (!FTray.isHiddenInTray()) {
            Action = caNone;
            if (!FWindow || !FWindow->RefuseInvalidEventTime())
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

bool ClockShell::SaveSettingsOnExit()
{
    try {
        FClock.SaveSettings();
        return true;
    } catch (const Exception& error) {
        Application::showException(error.message());
        return ConfirmExitWithoutSaving(FWindow.get());
    }
}
