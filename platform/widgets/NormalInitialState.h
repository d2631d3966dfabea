#pragma once

class QWidget;

// Makes the next map of a hidden window show it as a window on X11. Qt
// keeps the "start as an icon" hint that a minimised first show gave the
// window, and on a restore maps the window before it clears the hint: the
// window manager (xfwm4) then minimises it again, and reports so after the
// program has restored it. Nothing happens on other platforms.
void setNormalInitialState(QWidget& window);
