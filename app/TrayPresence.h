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
//
// The window is made only when it is first needed: shown, restored, or
// standing minimised for want of a notification area. In the tray the clock
// needs none; hidden into the tray before the desktop has said whether it
// has one, it waits for the answer (a host of status notifiers answers over
// the bus) before it falls back on the window.
class TrayPresence {
public:
    // makeWindow makes the window the first time it is needed and returns it;
    // restoredFromTaskBar runs when the user takes the window out of the
    // minimised state while it stands for the tray.
    TrayPresence(std::function<QWidget&()> makeWindow, std::function<void()> restoredFromTaskBar);

    TrayIcon& Icon() { return FIcon; }

    // The window is in the tray (or stands minimised in its place).
    bool isActive() const { return FActive; }
    // The window is hidden behind an icon that a notification area shows.
    bool isHiddenInTray() const { return FActive && FHiddenInTray; }

    void showWindow();   // the window shown, the icon off
    void hideIntoTray(); // the window hidden, the icon on
    void restore();      // the icon off; the window shown, un-minimised, raised and activated

    // Every window state change of the window, with the state before it.
    void windowStateChanged(Qt::WindowStates oldState);

    // A notification area appeared or went away: the window in the tray
    // moves into it (hidden) or out to the task bar (minimised).
    void trayAvailabilityChanged(bool available);

    // How long after the program minimised the window a show counts as a
    // window manager's refusal rather than the user's restore (a second);
    // a test that restores at once sets none.
    void setRefusedMinimiseMilliseconds(int milliseconds) { FRefusedMinimiseMilliseconds = milliseconds; }

    // The longest wait for the desktop to say whether it has a notification
    // area before the window stands minimised in its place.
    static constexpr int LongestTrayAnswerMilliseconds = 2000;

private:
    QWidget& Window();
    void placeWindow(bool trayAvailable);
    // Once the desktop has said, or has taken too long to say, whether it has a notification area.
    void placeOnceKnown();
    bool standsMinimised() const { return FActive && FPlaced && !FHiddenInTray; }

    std::function<QWidget&()> FMakeWindow;
    QWidget* FWindow = nullptr;
    TrayIcon FIcon;
    bool FActive = false;
    // In the tray, the window has been hidden or minimised for it; not yet
    // while the desktop's answer is awaited.
    bool FPlaced = false;
    // Whether the window is hidden behind the icon rather than standing
    // minimised on the task bar.
    bool FHiddenInTray = false;
    std::function<void()> FRestoredFromTaskBar;
    // A window manager may report a window that starts minimised as normal
    // for a moment while it places it (mutter, some 10 ms): the window
    // counts as restored only if it is still out of the minimised state
    // once this has run out.
    QTimer FRestoreCheck;
    QTimer FTrayAnswer;
    // Since the program last minimised the window. A window manager that
    // cannot minimise (sway) shows it at once: that is no restore, and the
    // window still waits for a tray that comes later.
    QElapsedTimer FMinimisedByProgram;
    int FRefusedMinimiseMilliseconds = 1000;
};
