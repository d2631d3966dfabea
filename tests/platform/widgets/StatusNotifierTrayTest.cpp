// The icon on a session bus of the test's own, with the watcher stub as the
// desktop's status-notifier tray and this process calling in as its host.
#include "TrayIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

void Record(TrayIcon& tray, QStringList& log)
{
    QObject::connect(&tray, &TrayIcon::click, &tray, [&log](Qt::MouseButton button) {
        log << (button == Qt::LeftButton ? QStringLiteral("click left") : QStringLiteral("click other"));
    });
    QObject::connect(&tray, &TrayIcon::dblClick, &tray, [&log] { log << QStringLiteral("dblclick"); });
}

// The icon joins the session bus once in the process, as the program does:
// one private bus for all the tests here.
class StatusNotifierTrayTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Bus = new QProcess;
        Bus->start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!Bus->waitForReadyRead(5000))
            return;
        Address = QString::fromUtf8(Bus->readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", Address.toUtf8());
    }

    static void TearDownTestSuite()
    {
        Bus->kill();
        Bus->waitForFinished();
        delete Bus;
    }

    void SetUp() override
    {
        if (qEnvironmentVariable("HORALIA_STATUS_NOTIFIER_WATCHER").isEmpty())
            GTEST_SKIP() << "no watcher stub";
        ASSERT_FALSE(Address.isEmpty()) << "no private session bus";
        FSession.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address);
        FClient = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(Address, QStringLiteral("tray test client")));
        ASSERT_TRUE(FClient->isConnected());
    }

    void TearDown() override
    {
        StopWatcher();
        FClient.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray test client"));
    }

    static inline QProcess* Bus = nullptr;
    static inline QString Address;

    void StartWatcher(const QStringList& arguments = {})
    {
        FWatcher.setProcessEnvironment(FSession);
        FWatcher.start(qEnvironmentVariable("HORALIA_STATUS_NOTIFIER_WATCHER"), arguments);
        ASSERT_TRUE(FWatcher.waitForReadyRead(5000)) << "the watcher did not start";
        FWatcher.readAllStandardOutput();
    }

    void StopWatcher()
    {
        if (FWatcher.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(FWatcher.processId()), SIGCONT);
        FWatcher.kill();
        FWatcher.waitForFinished();
    }

    // What the watcher printed so far.
    QString Output()
    {
        FWatcher.waitForReadyRead(20);
        FRegistrations += QString::fromUtf8(FWatcher.readAllStandardOutput());
        return FRegistrations;
    }

    // The service the icon registered under, as the watcher printed it.
    QString RegisteredService()
    {
        QString service;
        (void)QTest::qWaitFor([&] {
            FWatcher.waitForReadyRead(20);
            FRegistrations += QString::fromUtf8(FWatcher.readAllStandardOutput());
            for (const QString& line : FRegistrations.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("registered ")))
                    service = line.mid(11).trimmed();
            }
            return !service.isEmpty();
        });
        return service;
    }

    // A call from another program, answered while this one's event loop runs.
    QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = FClient->asyncCall(message, 5000);
        (void)QTest::qWaitFor([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    QVariant Property(const QString& service, const QString& name)
    {
        const QDBusMessage reply =
            Call(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QProcess FWatcher;
    QProcessEnvironment FSession;
    QString FRegistrations;
    std::unique_ptr<QDBusConnection> FClient;
};

} // namespace

// Catches what a host reads wrongly or cannot read (a lower-case title, a
// menu drawn by the item instead of the host, no pictures to fall back on,
// a tooltip without the alarm), a left click from the host that opens
// nothing or restores instead of speaking, a menu entry that does nothing,
// and a checkable entry drawn without its check mark.
TEST_F(StatusNotifierTrayTest, AHostReadsTheItemAndItsMenuAndClicksReachTheProgram)
{
    StartWatcher();
    TrayIcon tray;
    tray.setDoubleClickInterval(400);
    QPixmap picture(64, 64);
    picture.fill(Qt::blue);
    tray.setIcon(QIcon(picture));
    tray.setHint(QStringLiteral("Horalia, будильник на 07:30"));
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Открыть..."));
    QAction* mute = menu.addAction(QStringLiteral("Без звука"));
    mute->setCheckable(true);
    menu.addSeparator();
    QAction* exit = menu.addAction(QStringLiteral("Вы&ход"));
    tray.setPopupMenu(&menu);
    tray.setActive(true);
    QStringList log;
    Record(tray, log);
    QObject::connect(open, &QAction::triggered, [&] { log << QStringLiteral("open"); });
    QObject::connect(mute, &QAction::toggled, [&](bool on) { log << QStringLiteral("mute %1").arg(on); });
    QObject::connect(exit, &QAction::triggered, [&] { log << QStringLiteral("exit"); });

    const QString item = RegisteredService();
    ASSERT_FALSE(item.isEmpty()) << "the item did not register";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.isAvailable(); }));

    EXPECT_EQ(Property(item, "Title").toString(), QStringLiteral("Horalia"));
    EXPECT_EQ(Property(item, "Id").toString(), QStringLiteral(HORALIA_APPSTREAM_ID));
    EXPECT_EQ(Property(item, "Status").toString(), QStringLiteral("Active"));
    EXPECT_EQ(Property(item, "ItemIsMenu").toBool(), false);
    EXPECT_EQ(Property(item, "Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
    const auto toolTip = qdbus_cast<StatusNotifierToolTip>(Property(item, "ToolTip"));
    EXPECT_EQ(toolTip.title, QStringLiteral("Horalia, будильник на 07:30"));
    const auto pixmaps = qdbus_cast<StatusNotifierPixmaps>(Property(item, "IconPixmap"));
    QList<int> sizes;
    for (const StatusNotifierPixmap& pixmap : pixmaps) {
        sizes << pixmap.width;
        EXPECT_EQ(pixmap.pixels.size(), pixmap.width * pixmap.height * 4);
    }
    EXPECT_TRUE(sizes.contains(16) && sizes.contains(64)) << "sizes offered: " << sizes.size();
    ASSERT_FALSE(pixmaps.isEmpty());
    // Opaque blue, ARGB in network byte order.
    EXPECT_EQ(pixmaps.first().pixels.left(4), QByteArray("\xff\x00\x00\xff", 4));

    // The host's Activate is the left click; two in quick succession are a double click.
    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
    Call(item, "/StatusNotifierItem", sni, "Activate", {0, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return log == QStringList({"click left"}); }));
    QTest::qWait(500);
    Call(item, "/StatusNotifierItem", sni, "Activate", {0, 0});
    Call(item, "/StatusNotifierItem", sni, "Activate", {0, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }));
    EXPECT_EQ(log, QStringList({"click left", "click left", "dblclick"}));
    log.clear();

    // The menu as the host draws it: the entries in order, the mnemonic the dbusmenu way.
    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    const QDBusMessage layoutReply = Call(item, "/MenuBar", dbusmenu, "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << layoutReply.errorMessage().toStdString();
    const auto layout = qdbus_cast<DBusMenuLayoutItem>(layoutReply.arguments().value(1));
    QStringList entries;
    for (const DBusMenuLayoutItem& entry : layout.children)
        entries << entry.properties.value("label", entry.properties.value("type")).toString();
    EXPECT_EQ(entries, QStringList({"Открыть...", "Без звука", "separator", "Вы_ход"}));
    ASSERT_EQ(layout.children.size(), 4);
    const int muteId = layout.children.at(1).id;
    const auto muteState = [&] {
        const QDBusMessage reply =
            Call(item, "/MenuBar", dbusmenu, "GetProperty", {muteId, QStringLiteral("toggle-state")});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toInt();
    };
    EXPECT_EQ(layout.children.at(1).properties.value("toggle-type").toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(muteState(), 0);
    EXPECT_FALSE(layout.children.at(0).properties.contains("toggle-type")) << "a plain entry with a check box";
    Call(item, "/MenuBar", dbusmenu, "Event",
         {muteId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(QTest::qWaitFor([&] { return mute->isChecked(); }));
    EXPECT_EQ(muteState(), 1) << "the host draws the check mark";
    Call(item, "/MenuBar", dbusmenu, "Event",
         {layout.children.at(3).id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // Xfce's panel sends its clicks in a group.
    const DBusMenuEventList openClicked{{layout.children.at(0).id, QStringLiteral("clicked"), QDBusVariant(0), 0u}};
    const QDBusMessage groupReply = Call(item, "/MenuBar", dbusmenu, "EventGroup", {QVariant::fromValue(openClicked)});
    EXPECT_EQ(groupReply.type(), QDBusMessage::ReplyMessage) << groupReply.errorMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }));
    EXPECT_EQ(log, QStringList({"mute 1", "exit", "open"}));
    EXPECT_EQ(Call(item, "/MenuBar", dbusmenu, "GetLayout", {99, -1, QStringList()}).type(),
              QDBusMessage::ErrorMessage);

    // The host's ContextMenu opens the program's own menu on its first entry,
    // which a screen reader then reads.
    Call(item, "/StatusNotifierItem", sni, "ContextMenu", {10, 10});
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
    EXPECT_EQ(menu.activeAction(), open);
    menu.hide();

    // Taken off the watcher's list while the program does not want it (a
    // host shows a Passive item too), and back when it does.
    tray.setActive(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Output().contains(QStringLiteral("unregistered ") + item); }));
    EXPECT_TRUE(tray.isAvailable()) << "a host would show it";
    FRegistrations.clear();
    tray.setActive(true);
    EXPECT_EQ(RegisteredService(), item);
    EXPECT_EQ(Property(item, "Status").toString(), QStringLiteral("Active"));
}

// Catches an item never registered with a watcher that comes after it or
// restarts, one counted as shown before any host draws it (the window
// would hide with no way back), and a stopped watcher holding up the
// program: its own timers must keep running while the question waits.
TEST_F(StatusNotifierTrayTest, TheItemFollowsWatchersAndHostsAndNeverWaitsForThem)
{
    TrayIcon tray;
    tray.setActive(true);
    QStringList changes;
    QObject::connect(&tray, &TrayIcon::availabilityChanged, &tray,
                     [&](bool available) { changes << (available ? "shown" : "gone"); });
    QTest::qWait(300);
    EXPECT_FALSE(tray.isAvailable()) << "no watcher on the bus";

    StartWatcher({"--host-after", "1000"});
    EXPECT_FALSE(RegisteredService().isEmpty()) << "a watcher that comes late";
    QTest::qWait(300);
    EXPECT_FALSE(tray.isAvailable()) << "registered, but no host draws it yet";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.isAvailable(); })) << "the host came";

    StopWatcher();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.isAvailable(); })) << "the watcher went";
    FRegistrations.clear();
    StartWatcher();
    EXPECT_FALSE(RegisteredService().isEmpty()) << "the watcher restarted";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.isAvailable(); }));
    EXPECT_EQ(changes, QStringList({"shown", "gone", "shown"}));

    // A watcher that stops answering, then a new tray icon that asks it.
    ::kill(pid_t(FWatcher.processId()), SIGSTOP);
    TrayIcon another;
    another.setActive(true);
    another.setHint(QStringLiteral("Horalia"));
    QElapsedTimer running;
    running.start();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QTest::qWait(1500);
    EXPECT_GE(ticks, 10) << "the event loop stood still for " << running.elapsed() << " ms";
    EXPECT_FALSE(another.isAvailable());
    EXPECT_TRUE(tray.isAvailable()) << "nothing changed for the icon already shown";
}

// GNOME Shell's AppIndicator extension opens the menu on a single click and
// sends one Activate for a double click: that must restore the window (and
// speak, as a double click does elsewhere), not only speak.
TEST_F(StatusNotifierTrayTest, TheShellsActivateIsADoubleClick)
{
    StartWatcher({"--shell"});
    TrayIcon tray;
    tray.setActive(true);
    QStringList log;
    Record(tray, log);
    const QString item = RegisteredService();
    ASSERT_FALSE(item.isEmpty()) << "the item did not register";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.isAvailable(); }));
    Call(item, "/StatusNotifierItem", QStringLiteral("org.kde.StatusNotifierItem"), "Activate", {0, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log, QStringList({"click left", "dblclick"}));
}
