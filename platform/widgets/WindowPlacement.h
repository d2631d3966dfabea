#pragma once

class QWidget;

// Puts a window not yet created (no winId() yet) in the middle of the desktop's
// work area of the primary screen: its client area, at its present size,
// centred, and the position given as the frame's top-left corner. A window
// manager keeps a frame position where the user or the program left it each
// time the window is hidden and shown again; a client position set before
// the frame is known is read differently by each (mutter moves the window up
// by its title bar at every show). Without a screen the window stays where
// it is.
void CenterOnScreen(QWidget& window);

// Brings a window back from wherever it went: hidden, minimised, or hidden
// while it was minimised (into a tray); shown where it was, not minimised,
// raised and active. A window hidden while minimised still counts as
// minimised, and shown so it asks the window manager to map it minimised:
// mutter does, then shows it again at the activation; xfwm4 reports it
// minimised after the restore; either way a window that hides itself on a
// minimise goes straight back into the tray. So it leaves the minimised
// state, and drops the hint to map it as an icon, before it is shown.
void RestoreWindow(QWidget& window);
