#include "TrayPresence.h"

#include "InitialMapState.h"
#include "WindowPlacement.h"

#include <QWidget>

namespace {

constexpr int RestoreSettleMilliseconds = 250;

} // namespace

TrayPresence::TrayPresence(QWidget& window, std::function<void()> restoredFromTaskBar)
    : FWindow(window), FRestoredFromTaskBar(std::move(restoredFromTaskBar))
{
    QObject::connect(&FIcon, &TrayIcon::availabilityChanged, &FWindow,
                     [this](bool available) { trayAvailabilityChanged(available); });
    FRestoreCheck.setSingleShot(true);
    FRestoreCheck.setInterval(RestoreSettleMilliseconds);
    QObject::connect(&FRestoreCheck, &QTimer::timeout, &FWindow, [this] {
        if (standsMinimised() && FWindow.isVisible() && !(FWindow.windowState() & Qt::WindowMinimized))
            FRestoredFromTaskBar();
    });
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
    placeWindow(FIcon.isAvailable());
}

// The way back is always there first: the icon before the window goes, the
// task bar entry before the icon goes.
void TrayPresence::placeWindow(bool trayAvailable)
{
    FHiddenInTray = trayAvailable;
    if (trayAvailable) {
        FIcon.setActive(true);
        FWindow.hide();
    } else {
        if (!FWindow.isVisible())
            setMapsAsIcon(FWindow, true);
        FMinimisedByProgram.start();
        FWindow.showMinimized();
        FIcon.setActive(false);
    }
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
    RestoreWindow(FWindow);
}

void TrayPresence::windowStateChanged(Qt::WindowStates oldState)
{
    const bool refused = FMinimisedByProgram.isValid() && FMinimisedByProgram.elapsed() < FRefusedMinimiseMilliseconds;
    if (standsMinimised() && (oldState & Qt::WindowMinimized) && !(FWindow.windowState() & Qt::WindowMinimized)
        && !refused)
        FRestoreCheck.start();
}
