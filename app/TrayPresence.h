#pragma once

#include "TrayIcon.h"

#include <QElapsedTimer>
#include <QTimer>
#include <Qt>

#include <functional>

class QWidget;

// Where the program shows itself: its window, or the icon in the tray. Where
// the desktop has no notification area, the window is minimised to the task
// bar instead of hidden, so that the user can always get it back; restoring
// it from there counts as restoring it from the tray. The desktop may gain
// its notification area after the program has started, or lose it and gain
// it again (a panel restart): the window follows it.
class TrayPresence {
public:
    // restoredFromTaskBar runs when the user takes the window out of the
    // minimised state while it stands for the tray.
    TrayPresence(QWidget& window, std::function<void()> restoredFromTaskBar);

    TrayIcon& Icon() { return FIcon; }

    // The window is in the tray (or stands minimised in its place).
    bool isActive() const { return FActive; }
    // The window is hidden behind an icon that a notification area shows.
    bool isHiddenInTray() const { return FActive && FHiddenInTray; }

    void showWindow();     // the window shown, the icon off
    void hideIntoTray();   // the window hidden, the icon on
    void restore();        // the icon off; the window shown, un-minimised, raised and activated

    // Every window state change of the window, with the state before it.
    void windowStateChanged(Qt::WindowStates oldState);

    // A notification area appeared or went away: the window in the tray
    // moves into it (hidden) or out to the task bar (minimised).
    void trayAvailabilityChanged(bool available);

    // How long after the program minimised the window a show counts as a
    // window manager's refusal rather than the user's restore (a second);
    // a test that restores at once sets none.
    void setRefusedMinimiseMilliseconds(int milliseconds) { FRefusedMinimiseMilliseconds = milliseconds; }

private:
    void placeWindow(bool trayAvailable);
    bool standsMinimised() const { return FActive && !FHiddenInTray; }

    QWidget& FWindow;
    TrayIcon FIcon;
    bool FActive = false;
    // Whether the window is hidden behind the icon rather than standing
    // minimised on the task bar.
    bool FHiddenInTray = false;
    std::function<void()> FRestoredFromTaskBar;
    // A window manager may report a window that starts minimised as normal
    // for a moment while it places it (mutter, some 10 ms): the window
    // counts as restored only if it is still out of the minimised state
    // once this has run out.
    QTimer FRestoreCheck;
    // Since the program last minimised the window. A window manager that
    // cannot minimise (sway) shows it at once: that is no restore, and the
    // window still waits for a tray that comes later.
    QElapsedTimer FMinimisedByProgram;
    int FRefusedMinimiseMilliseconds = 1000;
};
