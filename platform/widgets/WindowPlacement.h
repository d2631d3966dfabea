#pragma once

class QWidget;

// Centres a window's client area, at its present size, on the desktop's
// work area of the primary screen; the frame is not known before the window
// manager has it. Without a screen the window stays where it is.
void CenterOnScreen(QWidget& window);
