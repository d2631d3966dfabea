#include "TrayPresence.h"

#include <QTest>
#include <QWidget>
#include <memory>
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

// Whether the window was ever shown minimised: it is then mapped as an icon.
class ShownMinimised : public QObject {
public:
    bool value = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            value = value || static_cast<QWidget*>(watched)->isMinimized();
        return false;
    }
};

} // namespace

// Catches a window left on the task bar when a notification area appears,
// one left hidden with no way back when it goes, and a shown window that a
// panel coming or going hides or minimises.
TEST(TrayPresence, TheWindowInTheTrayFollowsTheNotificationArea)
{
    QWidget window;
    int restores = 0;
    TrayPresence tray([&]() -> QWidget& { return window; },
                      [&] {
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

    // Back on the task bar, restoring it from there is restoring it from the
    // tray: at once, not only after the time in which a show is a refusal.
    tray.setRefusedMinimiseMilliseconds(0);
    window.showNormal();
    tray.windowStateChanged(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return restores == 1; }));
    EXPECT_EQ(Place(window, tray), "shown, icon off");
    EXPECT_FALSE(tray.isActive());

    // Hidden into a tray that came after it stood minimised, and restored:
    // it must come back as a window, not as an icon that xfwm4 then reports
    // minimised, which would hide it into the tray again.
    tray.trayAvailabilityChanged(false);
    tray.hideIntoTray();
    tray.trayAvailabilityChanged(true);
    ASSERT_EQ(Place(window, tray), "hidden, icon on");
    ShownMinimised shownMinimised;
    window.installEventFilter(&shownMinimised);
    tray.restore();
    EXPECT_FALSE(shownMinimised.value);
    EXPECT_EQ(Place(window, tray), "shown, icon off");
}

// Catches a window manager's own way out of the minimised state taken for
// the user restoring the window: mutter reports a window that starts
// minimised as normal for a moment while it places it (on GNOME the window
// would then open at every log-on), and sway cannot minimise and shows it at
// once (a bar started later at log-on would then never take the window in).
TEST(TrayPresence, AWindowManagersOwnWayOutOfTheMinimisedStateIsNoRestore)
{
    for (const bool minimisedAgain : {true, false}) {
        SCOPED_TRACE(minimisedAgain ? "minimised again at once (mutter)" : "left shown (sway)");
        QWidget window;
        int restores = 0;
        TrayPresence tray([&]() -> QWidget& { return window; }, [&] { ++restores; });
        tray.hideIntoTray();
        // Once the session bus has said that no host shows the icon.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }));
        window.showNormal();
        tray.windowStateChanged(Qt::WindowMinimized);
        if (minimisedAgain) {
            window.showMinimized();
            tray.windowStateChanged(Qt::WindowNoState);
        }
        QTest::qWait(500);
        EXPECT_EQ(restores, 0);
        EXPECT_EQ(Place(window, tray), minimisedAgain ? "minimised, icon off" : "shown, icon off");
        tray.trayAvailabilityChanged(true);
        EXPECT_EQ(Place(window, tray), "hidden, icon on") << "a tray that comes later takes the window in";
    }
}

// Catches a window made for nothing: hidden into a notification area (or
// waiting to hear whether there is one) the clock needs none until the user
// opens it; where there is none it is made to stand on the task bar.
TEST(TrayPresence, TheWindowIsMadeOnlyWhenItIsNeeded)
{
    std::unique_ptr<QWidget> window;
    const auto make = [&]() -> QWidget& {
        window = std::make_unique<QWidget>();
        return *window;
    };
    {
        TrayPresence tray(make, [] {});
        tray.hideIntoTray();
        EXPECT_EQ(window, nullptr) << "made before the desktop said whether it has a notification area";
        tray.trayAvailabilityChanged(true);
        EXPECT_EQ(window, nullptr);
        EXPECT_TRUE(tray.isHiddenInTray());
        EXPECT_TRUE(tray.Icon().isActive());
        tray.restore();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Place(*window, tray), "shown, icon off");
    }
    window.reset();
    {
        TrayPresence tray(make, [] {});
        tray.hideIntoTray();
        // No host answers under the offscreen platform's session, or none within the longest wait.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window != nullptr; }, TrayPresence::LongestTrayAnswerMilliseconds + 1000));
        EXPECT_EQ(Place(*window, tray), "minimised, icon off");
        EXPECT_TRUE(tray.isActive());
    }
}
