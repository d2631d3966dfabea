// The tray's menu on the session bus, asked by a host that floods it.
#include "DBusMenuExporter.h"

#include "BusExport.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString MenuPath = QStringLiteral("/MenuBar");
const QString Interface = QStringLiteral("com.canonical.dbusmenu");

// Exports a menu of three entries, the middle one a separator, on the session bus. A test then
// questions it through Call or its own connection, while the test's thread goes on running the
// event loop.
class DBusMenuExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBus = QDBusConnection::sessionBus();
        // The skip leaves SetUp here and the test body does not run, but TearDown still does.
        if (!FBus.isConnected())
            GTEST_SKIP() << "needs a session bus: run under scripts/with-services.sh";
        FOpen = FMenu.addAction(QStringLiteral("Открыть..."));
        FMenu.addSeparator();
        FMenu.addAction(QStringLiteral("Вы&ход"));
        FExporter.setMenu(&FMenu);
        ASSERT_TRUE(ExportOnItsThread(FBus, MenuPath, FExporter));
    }
    // Frees the path while the exporter still exists, so that the next test can register its own
    // there.
    void TearDown() override { FBus.unregisterObject(MenuPath); }

    // Sends one method call from a worker thread and returns the reply, which is an error message
    // if the call fails or gets no answer in 10 s.
    QDBusMessage Call(const QString& method, const QVariantList& arguments) const
    {
        // The connection's unique bus name is the address, so the test needs no service name of
        // its own.
        QDBusMessage call = QDBusMessage::createMethodCall(FBus.baseService(), MenuPath, Interface, method);
        call.setArguments(arguments);
        // From another connection, as a host calls, while this thread goes on.
        QDBusMessage reply;
        std::atomic<bool> done{false};
        std::thread caller([&] {
            QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
            reply = host.call(call, QDBus::Block, 10000);
            // Gives up the name, so that the next Call opens a new connection under it.
            QDBusConnection::disconnectFromBus(QStringLiteral("host"));
            done = true;
        });
        // Joining straight away would stop this thread's event loop for the whole call, and with
        // it any work the exporter hands to this thread.
        while (!done)
            QTest::qWait(5);
        caller.join();
        return reply;
    }

    // QDBusConnection has no default constructor; this unconnected one stands in until SetUp
    // assigns the session bus.
    QDBusConnection FBus{QStringLiteral("unconnected")};
    // Declared before the exporter, so it is destroyed after it and the exporter never outlives
    // its menu.
    QMenu FMenu;
    QAction* FOpen = nullptr;
    DBusMenuExporter FExporter;
};

// The ids 1 to count in order: 3 gives 1, 2, 3.
QList<int> ManyIds(int count)
{
    QList<int> ids;
    for (int id = 1; id <= count; ++id)
        ids << id;
    return ids;
}

} // namespace

// Catches a call that names thousands of entries being worked through: it
// is refused at once, while a host's ordinary questions are answered.
TEST_F(DBusMenuExporterTest, ACallNamingMoreEntriesThanTheMenuCouldHaveIsRefused)
{
    // Ids 1 to 3 are the menu's entries and 9 is none of them, so the reply's second list must
    // hold just 9.
    const QDBusMessage ordinary =
        Call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{1, 2, 3, 9})});
    ASSERT_EQ(ordinary.type(), QDBusMessage::ReplyMessage) << ordinary.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(ordinary.arguments().value(1)), QList<int>{9});
    for (const char* method : {"AboutToShowGroup", "GetGroupProperties"}) {
        QVariantList arguments{QVariant::fromValue(ManyIds(10000))};
        // This method takes a list of property names after the ids; the other takes the ids alone.
        if (QLatin1String(method) == QLatin1String("GetGroupProperties"))
            arguments << QStringList();
        const QDBusMessage refused = Call(QString::fromLatin1(method), arguments);
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage) << method;
        EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded")) << method;
    }
    // Asks for the whole tree from the root 0, with -1 for unlimited depth, to show that the
    // refusals did not stop ordinary answers.
    const QDBusMessage layout = Call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    EXPECT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
}

// Catches a same-user flood of the menu (hundreds of calls at once, each
// with thousands of ids, or plain layouts) holding the window's thread:
// its timer keeps its pace throughout, and a flood of clicks on one entry
// triggers it once.
TEST_F(DBusMenuExporterTest, AFloodNeverHoldsTheWindowsThread)
{
    int clicks = 0;
    QObject::connect(FOpen, &QAction::triggered, [&] { ++clicks; });
    std::atomic<bool> flooding{true};
    std::thread host([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));
        std::vector<QDBusPendingCall> pending;
        const QList<int> ids = ManyIds(10000);
        // Every third call asks for the layout: 200 of those and 400 with 10000 ids each, all sent
        // without waiting for a reply.
        for (int i = 0; i < 600; ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(FBus.baseService(), MenuPath, Interface,
                                                               i % 3 == 2 ? "GetLayout" : "AboutToShowGroup");
            if (i % 3 == 2)
                call << 0 << -1 << QStringList();
            else
                call << QVariant::fromValue(ids);
            pending.push_back(bus.asyncCall(call, 60000));
        }
        QDBusMessage click = QDBusMessage::createMethodCall(FBus.baseService(), MenuPath, Interface, "Event");
        click << 1 << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        for (int i = 0; i < 300; ++i)
            pending.push_back(bus.asyncCall(click, 60000));
        // Disconnecting earlier would drop calls still unanswered. The replies may be errors; only
        // their arrival matters here.
        for (QDBusPendingCall& call : pending)
            call.waitForFinished();
        QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
        flooding = false;
    });
    QElapsedTimer sinceLast;
    qint64 longestGap = 0;
    QTimer pace;
    // A tick due after 10 ms that comes after 400 ms records a gap of 400, so the longest hold of
    // this thread shows up here.
    QObject::connect(&pace, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceLast.restart()); });
    sinceLast.start();
    pace.start(10);
    while (flooding)
        QTest::qWait(10);
    host.join();
    // Lets clicks and ticks still queued on this thread run before the counts are read.
    QTest::qWait(50);
    EXPECT_LT(longestGap, 300) << "ms that the window's thread was held";
    // From 1 to 299 triggers pass: none would mean the clicks were lost, 300 that each had its own
    // effect.
    EXPECT_GE(clicks, 1);
    EXPECT_LT(clicks, 300) << "each click of the flood triggered the entry";
}
