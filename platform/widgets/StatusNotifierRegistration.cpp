#include "StatusNotifierRegistration.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QThread>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

StatusNotifierRegistration::StatusNotifierRegistration(QObject& item, const QString& itemPath, QObject& menu,
                                                       const QString& menuPath, QObject* parent)
    : QObject(parent)
    , FItem(item)
    , FItemPath(itemPath)
    , FMenu(menu)
    , FMenuPath(menuPath)
    , FBus(QStringLiteral("unjoined"))
{
    // Joining the bus is a round trip to it (Hello) that a stopped bus
    // answers after 25 s; once joined, the connection is shared at once.
    QThread* joining = QThread::create([] { QDBusConnection::sessionBus(); });
    connect(joining, &QThread::finished, joining, &QObject::deleteLater);
    connect(joining, &QThread::finished, this, &StatusNotifierRegistration::joined);
    joining->start();
}

StatusNotifierRegistration::~StatusNotifierRegistration()
{
    if (FExported) {
        FBus.unregisterObject(FItemPath);
        FBus.unregisterObject(FMenuPath);
    }
}

void StatusNotifierRegistration::joined()
{
    FBus = QDBusConnection::sessionBus();
    if (!FBus.isConnected())
        return settle();
    const auto exports = QDBusConnection::ExportScriptableContents;
    if (!FBus.registerObject(FItemPath, &FItem, exports))
        return settle();
    if (!FBus.registerObject(FMenuPath, &FMenu, exports)) {
        FBus.unregisterObject(FItemPath);
        return settle();
    }
    FExported = true;

    auto* watcher = new QDBusServiceWatcher(WatcherService, FBus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { watcherOwnerChanged(owner); });
    // From any sender: naming the watcher's service would make Qt look up its
    // owner there and then, waiting for the bus.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        FBus.connect(QString(), WatcherPath, WatcherInterface, QLatin1String(signal), this, SLOT(hostsChanged()));

    QDBusMessage owner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    owner << WatcherService;
    ask(owner, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            watcherOwnerChanged(reply.arguments().value(0).toString());
        else
            settle();
    });
}

void StatusNotifierRegistration::settle()
{
    if (FSettled)
        return;
    FSettled = true;
    emit settled();
}

void StatusNotifierRegistration::ask(const QDBusMessage& message, std::function<void(const QDBusMessage&)> onReply)
{
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, generation = FWatcherGeneration, onReply = std::move(onReply)] {
                pending->deleteLater();
                if (generation == FWatcherGeneration)
                    onReply(pending->reply());
            });
}

void StatusNotifierRegistration::watcherOwnerChanged(const QString& owner)
{
    if (owner == FWatcherOwner)
        return;
    ++FWatcherGeneration;
    FWatcherOwner = owner;
    FRegistered = false;
    FHostRegistered = false;
    FWatcherIsShell = false;
    update();
    if (owner.isEmpty()) {
        settle();
    } else {
        registerItem();
        askWhetherTheShellWatches();
    }
}

void StatusNotifierRegistration::askWhetherTheShellWatches()
{
    QDBusMessage owner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    owner << QStringLiteral("org.gnome.Shell");
    ask(owner, [this](const QDBusMessage& reply) {
        FWatcherIsShell =
            reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toString() == FWatcherOwner;
    });
}

void StatusNotifierRegistration::registerItem()
{
    QDBusMessage registration = QDBusMessage::createMethodCall(FWatcherOwner, WatcherPath, WatcherInterface,
                                                               QStringLiteral("RegisterStatusNotifierItem"));
    // The connection's own name: the item is at the path hosts look for
    // first, and it goes from the watcher's list with the process.
    registration << FBus.baseService();
    ask(registration, [this](const QDBusMessage& reply) {
        FRegistered = reply.type() == QDBusMessage::ReplyMessage;
        update();
        if (FRegistered)
            askForHost();
        else
            settle();
    });
}

void StatusNotifierRegistration::askForHost()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        FWatcherOwner, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    ask(question, [this](const QDBusMessage& reply) {
        FHostRegistered = reply.type() == QDBusMessage::ReplyMessage
                          && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        update();
        settle();
    });
}

void StatusNotifierRegistration::hostsChanged()
{
    if (FRegistered)
        askForHost();
}

void StatusNotifierRegistration::update()
{
    const bool shown = FRegistered && FHostRegistered;
    if (shown == FShown)
        return;
    FShown = shown;
    emit shownChanged(shown);
}
