#pragma once

#include "TrayPresence.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class Clock;
class TfrmEvent;
class TfrmMain;
class TrayIcon;

// What a close request does with the clock: caNone keeps it running,
// caHide (the preset) lets the close go ahead, which ends the program.
enum TCloseAction { caNone, caHide };

// How the clock shows itself on the desktop, with or without its window: the
// tray icon and its menu, the window made when it is first needed, the
// reminder popups, the way out, and the commands from outside that the clock
// signals. A clock that starts hidden in a notification area has no window
// until the user opens it.
class ClockShell : public QObject {
    Q_OBJECT

    // First, so that the tray icon exists before anything refers to it.
    Clock& FClock;
    TrayPresence FTray;

public:
    explicit ClockShell(Clock& clock);
    ~ClockShell() override;

    // The start-up: the clock started and shown as its settings say, in its
    // window or in the tray, then its welcome file played.
    void Start();

    // The tray icon and its menu.
    void TrayClick(Qt::MouseButton Button);
    void TrayDblClick();
    void mnuActivateClick();
    void mnuExitClick();

    // Every exit command: the tray's and the window's «Выход», --quit, the
    // end of the session.
    void Exit();
    // A request to close the clock, from the window manager through the
    // window or from an exit command: the window hides into the tray, or
    // the clock exits (saving first). caNone when it goes on.
    void FormClose(TCloseAction& Action);
    // Runs FormClose for a close request, one at a time, and tells whether
    // the program ends; it has then been asked to.
    bool CloseGoesAhead();

    // The window hidden into the tray (or, without a notification area,
    // minimised to the task bar in its place), or restored from it.
    bool TrayActive() const { return FTray.isActive(); }
    bool Exiting() const { return FExiting; }
    void HideIntoTray();
    void RestoreFromTray();
    // Every window state change of the window, with the state before it.
    void WindowStateChanged(Qt::WindowStates oldState);
    TrayPresence& Presence() { return FTray; }

    // The reminder popups open now, oldest first.
    std::vector<TfrmEvent*> OpenPopups() const;

    // The window, null until it is first needed.
    TfrmMain* Window() const { return FWindow.get(); }

    static QIcon ProgramIcon();

    TrayIcon* const Tray;
    QMenu mnuPopup;
    QAction mnuActivate;
    QAction mnuMute;
    QAction mnuExit;

private:
    // The tray's tooltip and «Без звука» as the clock's settings are.
    void ShowSettings();
    TfrmMain& MakeWindow();
    void ShowPopup(const QString& text);
    void ShowAutostartFailure(const QString& message);
    // False when the save failed and the user chose to stay.
    bool SaveSettingsOnExit();
    // "state": the next start shows the window unless it is in the tray now.
    void RememberState();

    bool FExiting = false;
    bool FClosing = false;
    std::vector<QPointer<TfrmEvent>> FPopups;
    std::unique_ptr<TfrmMain> FWindow;
};
