/*
 * Positions a window before its first show and brings a hidden or minimised one back.
 */
#include "WindowPlacement.h"

#include "InitialMapState.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

void CenterOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect client(QPoint(), window.size());
        // An 800×600 window on a 1920×1040 work area at the origin lands at (560, 220).
        client.moveCenter(screen->availableGeometry().center());
        // move() on a window not yet shown places its frame (north-west gravity).
        window.move(client.topLeft());
    }
}

void RestoreWindow(QWidget& window)
{
    // The hint matters only when the window is mapped.
    if (!window.isVisible())
        setMapsAsIcon(window, false);
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}
