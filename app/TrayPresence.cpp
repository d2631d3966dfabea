#include "TrayPresence.h"

#include <QWidget>

TrayPresence::TrayPresence(QWidget& window)
    : FWindow(window)
{
    QObject::connect(&FWatcher, &NotificationAreaWatcher::availabilityChanged, &FWindow,
                     [this](bool available) { trayAvailabilityChanged(available); });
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
    // Also without a notification area: the icon docks by itself once one appears.
    FIcon.setActive(true);
    placeWindow(FWatcher.isAvailable());
}

void TrayPresence::placeWindow(bool trayAvailable)
{
    FHiddenInTray = trayAvailable;
    if (trayAvailable)
        FWindow.hide();
    else
        FWindow.showMinimized();
}

void TrayPresence::trayAvailabilityChanged(bool available)
{
    if (FActive && available != FHiddenInTray)
        placeWindow(available);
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
