#include "TrayPresence.h"

#include "InitialMapState.h"
#include "WindowPlacement.h"

#include <QWidget>

namespace {

constexpr int RestoreSettleMilliseconds = 250;

} // namespace

TrayPresence::TrayPresence(std::function<QWidget&()> makeWindow, std::function<void()> restoredFromTaskBar)
    : FMakeWindow(std::move(makeWindow))
    , FRestoredFromTaskBar(std::move(restoredFromTaskBar))
{
    QObject::connect(&FIcon, &TrayIcon::availabilityChanged, &FIcon,
                     [this](bool available) { trayAvailabilityChanged(available); });
    QObject::connect(&FIcon, &TrayIcon::availabilityKnown, &FIcon, [this] { placeOnceKnown(); });
    FRestoreCheck.setSingleShot(true);
    FRestoreCheck.setInterval(RestoreSettleMilliseconds);
    QObject::connect(&FRestoreCheck, &QTimer::timeout, &FIcon, [this] {
        if (standsMinimised() && FWindow->isVisible() && !(FWindow->windowState() & Qt::WindowMinimized))
            FRestoredFromTaskBar();
    });
    FTrayAnswer.setSingleShot(true);
    FTrayAnswer.setInterval(LongestTrayAnswerMilliseconds);
    QObject::connect(&FTrayAnswer, &QTimer::timeout, &FIcon, [this] { placeOnceKnown(); });
}

QWidget& TrayPresence::Window()
{
    if (!FWindow)
        FWindow = &FMakeWindow();
    return *FWindow;
}

void TrayPresence::showWindow()
{
    FTrayAnswer.stop();
    Window().setVisible(true);
    FIcon.setActive(false);
    FActive = false;
}

void TrayPresence::hideIntoTray()
{
    FActive = true;
    FPlaced = false;
    if (FIcon.isAvailable() || FIcon.isAvailabilityKnown() || FWindow) {
        placeWindow(FIcon.isAvailable());
        return;
    }
    // Not shown yet, the window need not be made for the task bar until the
    // desktop has said it has no notification area. Meanwhile the icon is
    // on, so that a notification area that answers shows it at once.
    FIcon.setActive(true);
    FTrayAnswer.start();
}

void TrayPresence::placeOnceKnown()
{
    if (FActive && !FPlaced)
        placeWindow(FIcon.isAvailable());
}

// The way back is always there first: the icon before the window goes, the
// task bar entry before the icon goes.
void TrayPresence::placeWindow(bool trayAvailable)
{
    FTrayAnswer.stop();
    FPlaced = true;
    FHiddenInTray = trayAvailable;
    if (trayAvailable) {
        FIcon.setActive(true);
        if (FWindow)
            FWindow->hide();
    } else {
        QWidget& window = Window();
        if (!window.isVisible())
            setMapsAsIcon(window, true);
        FMinimisedByProgram.start();
        window.showMinimized();
        FIcon.setActive(false);
    }
}

void TrayPresence::trayAvailabilityChanged(bool available)
{
    if (FActive && (!FPlaced || available != FHiddenInTray))
        placeWindow(available);
}

void TrayPresence::restore()
{
    FTrayAnswer.stop();
    FIcon.setActive(false);
    FActive = false;
    RestoreWindow(Window());
}

void TrayPresence::windowStateChanged(Qt::WindowStates oldState)
{
    const bool refused = FMinimisedByProgram.isValid() && FMinimisedByProgram.elapsed() < FRefusedMinimiseMilliseconds;
    if (standsMinimised() && (oldState & Qt::WindowMinimized) && !(FWindow->windowState() & Qt::WindowMinimized)
        && !refused)
        FRestoreCheck.start();
}
