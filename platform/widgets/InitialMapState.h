#pragma once

class QWidget;

// Whether the next map of a hidden window shows it as an icon (minimised)
// or as a window, on X11; nothing on other platforms. Qt sets this hint
// only when it creates the window and when it changes a window's state, and
// a restore maps the window before it clears the hint: a window hidden
// after it was minimised would come back minimised (xfwm4 reports so after
// the restore) or be shown where it should stand minimised (openbox).
void setMapsAsIcon(QWidget& window, bool icon);
