#include "TrayIcon.h"

#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Record(TrayIcon& tray, QStringList& log)
{
    QObject::connect(&tray, &TrayIcon::click, &tray, [&log](Qt::MouseButton button) {
        log << (button == Qt::LeftButton ? QStringLiteral("click left") : QStringLiteral("click other"));
    });
    QObject::connect(&tray, &TrayIcon::dblClick, &tray, [&log] { log << QStringLiteral("dblclick"); });
}

struct ActivationCase {
    const char* name;
    std::vector<QSystemTrayIcon::ActivationReason> reasons;
    QStringList expected;
};

} // namespace

// Catches a double click that speaks twice, loses its click, or restores
// twice, on each way a desktop can deliver it; and a right click that speaks.
TEST(TrayIcon, ReportsClicksAndDoubleClicksWhateverTheDesktopSends)
{
    using R = QSystemTrayIcon;
    const std::vector<ActivationCase> cases = {
        {"single press", {R::Trigger}, {"click left"}},
        {"press then double click (X11)", {R::Trigger, R::DoubleClick}, {"click left", "dblclick"}},
        {"two presses (no double clicks of its own)", {R::Trigger, R::Trigger}, {"click left", "dblclick"}},
        {"two presses and a late double click", {R::Trigger, R::Trigger, R::DoubleClick}, {"click left", "dblclick"}},
        {"double click alone", {R::DoubleClick}, {"click left", "dblclick"}},
        {"three presses", {R::Trigger, R::Trigger, R::Trigger}, {"click left", "dblclick", "click left"}},
        {"right button", {R::Context}, {}},
        {"middle button", {R::MiddleClick}, {"click other"}},
    };
    for (const ActivationCase& c : cases) {
        TrayIcon tray;
        tray.setDoubleClickInterval(10000);
        QStringList log;
        Record(tray, log);
        for (auto reason : c.reasons)
            tray.activate(reason);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// Catches presses far apart being taken for a double click.
TEST(TrayIcon, PressesFurtherApartThanTheIntervalAreTwoClicks)
{
    TrayIcon tray;
    tray.setDoubleClickInterval(30);
    QStringList log;
    Record(tray, log);
    tray.activate(QSystemTrayIcon::Trigger);
    QTest::qWait(80);
    tray.activate(QSystemTrayIcon::Trigger);
    EXPECT_EQ(log, QStringList({"click left", "click left"}));
}

// Catches the window's state rule breaking where no notification area exists:
// the icon's Active flag must still follow what the program set.
TEST(TrayIcon, ActiveFollowsTheProgramWithoutANotificationArea)
{
    TrayIcon tray;
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    tray.setIcon(QIcon(picture));
    tray.setHint(QStringLiteral("Horalia"));
    EXPECT_FALSE(tray.isActive());
    tray.setActive(true);
    EXPECT_TRUE(tray.isActive());
    tray.setActive(false);
    EXPECT_FALSE(tray.isActive());
    EXPECT_EQ(tray.hint(), QStringLiteral("Horalia"));
}
