#include "TrayPresence.h"

#include <QWidget>

TrayPresence::TrayPresence(QWidget& window)
    : FWindow(window)
{
}

void TrayPresence::showWindow()
{
    FWindow.setVisible(true);
    FIcon.setActive(false);
    FActive = false;
}

void TrayPresence::hideIntoTray()
{
    FActive = true;
    FHiddenInTray = TrayIcon::isAvailable();
    if (FHiddenInTray) {
        FWindow.hide();
        FIcon.setActive(true);
    } else {
        FWindow.showMinimized();
    }
}

void TrayPresence::restore()
{
    FIcon.setActive(false);
    FActive = false;
    FWindow.show();
    FWindow.setWindowState(FWindow.windowState() & ~Qt::WindowMinimized);
    FWindow.raise();
    FWindow.activateWindow();
}

bool TrayPresence::isRestoreFromTaskBar(Qt::WindowStates oldState) const
{
    return FActive && !FHiddenInTray && (oldState & Qt::WindowMinimized)
        && !(FWindow.windowState() & Qt::WindowMinimized);
}
