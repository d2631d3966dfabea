#include "TrayPresence.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

// Where the window stands: shown, hidden behind the icon, or minimised on
// the task bar in the icon's place.
std::string Place(const QWidget& window, TrayPresence& tray)
{
    std::string place = !window.isVisible() ? "hidden" : window.isMinimized() ? "minimised" : "shown";
    return place + (tray.Icon().isActive() ? ", icon on" : ", icon off");
}

} // namespace

// Catches a window left on the task bar when a notification area appears,
// one left hidden with no way back when it goes, and a shown window that a
// panel coming or going hides or minimises.
TEST(TrayPresence, TheWindowInTheTrayFollowsTheNotificationArea)
{
    QWidget window;
    int restores = 0;
    TrayPresence tray(window, [&] {
        ++restores;
        tray.restore();
    });
    tray.showWindow();
    tray.trayAvailabilityChanged(true);
    tray.trayAvailabilityChanged(false);
    EXPECT_EQ(Place(window, tray), "shown, icon off");

    // No notification area under the offscreen platform.
    tray.hideIntoTray();
    EXPECT_EQ(Place(window, tray), "minimised, icon off");
    tray.trayAvailabilityChanged(true);
    EXPECT_EQ(Place(window, tray), "hidden, icon on");
    EXPECT_TRUE(tray.isActive());
    tray.trayAvailabilityChanged(false);
    EXPECT_EQ(Place(window, tray), "minimised, icon off");
    EXPECT_TRUE(tray.isActive());

    // Back on the task bar, restoring it from there is restoring it from the tray.
    window.showNormal();
    tray.windowStateChanged(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return restores == 1; }));
    EXPECT_EQ(Place(window, tray), "shown, icon off");
    EXPECT_FALSE(tray.isActive());
}

// Catches a window manager's passing report of a window that starts
// minimised as normal (mutter's, while it places the window) taken for the
// user restoring it: on GNOME the window would then open at every log-on.
TEST(TrayPresence, AMomentOutOfTheMinimisedStateIsNoRestore)
{
    QWidget window;
    int restores = 0;
    TrayPresence tray(window, [&] { ++restores; });
    tray.hideIntoTray();
    window.showNormal();
    tray.windowStateChanged(Qt::WindowMinimized);
    window.showMinimized();
    tray.windowStateChanged(Qt::WindowNoState);
    QTest::qWait(500);
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(Place(window, tray), "minimised, icon off");
}
