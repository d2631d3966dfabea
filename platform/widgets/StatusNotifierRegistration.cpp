/*
 * Puts a status-notifier item and its menu on the session bus and keeps the item registered with
 * whichever process owns the watcher's name. A thread joins the bus, then joined() exports both
 * objects and starts following the watcher. From there two inputs drive the state: setWanted()
 * takes or gives up the item's bus name, and watcherOwnerChanged() starts registration and the
 * host query afresh for each owner. Their results meet in update(), which emits changed(), while
 * settled() is emitted once, when the first outcome is known. Bus replies are handled
 * asynchronously, so each handler checks that its answer still applies.
 */
#include "StatusNotifierRegistration.h"

#include "BusExport.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QThread>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

QDBusMessage BusCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// RequestName's flag and answers.
constexpr uint DoNotQueue = 4;
constexpr uint PrimaryOwner = 1;
constexpr uint AlreadyOwner = 4;

} // namespace

// FBus starts as a connection name that is not connected, and joined() replaces it. The item's bus
// name holds the process id, so that several running copies differ: process 4321 gets
// "org.kde.StatusNotifierItem-4321-1".
StatusNotifierRegistration::StatusNotifierRegistration(QObject& item, const QString& itemPath, QObject& menu,
                                                       const QString& menuPath, QObject* parent)
    : QObject(parent)
    , FItem(item)
    , FItemPath(itemPath)
    , FMenu(menu)
    , FMenuPath(menuPath)
    , FBus(QStringLiteral("unjoined"))
    , FItemService(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
{
    // Joining the bus is a round trip to it (Hello) that a stopped bus
    // answers after 25 s; once joined, the connection is shared at once.
    QThread* joining = QThread::create([] { QDBusConnection::sessionBus(); });
    // The thread has no parent and deletes itself, so this object may be destroyed while the join
    // is still waiting.
    connect(joining, &QThread::finished, joining, &QObject::deleteLater);
    // With this as the receiver, joined() runs in this object's thread, not in the joining one.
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
    // A failure here or below leaves FExported false, so followWanted() does nothing from then on,
    // and settle() reports that the wait is over.
    if (!ExportOnItsThread(FBus, FItemPath, FItem))
        return settle();
    if (!ExportOnItsThread(FBus, FMenuPath, FMenu)) {
        FBus.unregisterObject(FItemPath);
        return settle();
    }
    FExported = true;

    // Set up before the owner is asked for, so that a change in between is not missed.
    auto* watcher = new QDBusServiceWatcher(WatcherService, FBus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { watcherOwnerChanged(owner); });
    // From any sender: naming the watcher's service would make Qt look up its
    // owner there and then, waiting for the bus.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        FBus.connect(QString(), WatcherPath, WatcherInterface, QLatin1String(signal), this, SLOT(hostsChanged()));

    QDBusMessage owner = BusCall(QStringLiteral("GetNameOwner"));
    owner << WatcherService;
    // An error reply means that nobody owns the watcher's name. If an owner change arrives first,
    // ask() drops this answer and the newer owner's handling leads to settle().
    ask(owner, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            watcherOwnerChanged(reply.arguments().value(0).toString());
        else
            settle();
    });
    // A setWanted() made before the export only stored FWanted; it takes effect here.
    followWanted();
}

void StatusNotifierRegistration::setWanted(bool wanted)
{
    if (wanted == FWanted)
        return;
    FWanted = wanted;
    followWanted();
    update();
}

// Moves the name towards FWanted: Released to Requested to Owned, and straight back to Released.
// While a request is under way neither branch applies, so a change of mind waits for the reply,
// whose handler looks at FWanted again.
void StatusNotifierRegistration::followWanted()
{
    if (!FExported)
        return; // joined() follows it
    if (FWanted && FName == Name::Released) {
        FName = Name::Requested;
        QDBusMessage request = BusCall(QStringLiteral("RequestName"));
        // Without queueing the answer is final: the name is owned now, or the state falls back to
        // Released and the next change to wanted asks again.
        request << FItemService << DoNotQueue;
        auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(request), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
            pending->deleteLater();
            const QDBusMessage reply = pending->reply();
            const uint answer = reply.arguments().value(0).toUInt();
            const bool owned =
                reply.type() == QDBusMessage::ReplyMessage && (answer == PrimaryOwner || answer == AlreadyOwner);
            // Set before followWanted() or registerItem() is called, as both outcomes depend on
            // it. With no watcher yet, registration is left to watcherOwnerChanged().
            FName = owned ? Name::Owned : Name::Released;
            // Given up meanwhile, or taken now.
            if (owned && !FWanted)
                followWanted();
            else if (owned && !FWatcherOwner.isEmpty())
                registerItem();
        });
    } else if (!FWanted && FName == Name::Owned) {
        // The release is not waited for: the bus handles one connection's messages in order, so a
        // later RequestName comes after it.
        FName = Name::Released;
        FRegistered = false;
        QDBusMessage release = BusCall(QStringLiteral("ReleaseName"));
        release << FItemService;
        FBus.asyncCall(release);
    }
}

void StatusNotifierRegistration::settle()
{
    if (FSettled)
        return;
    FSettled = true;
    emit settled();
}

// Calls onReply only if the watcher has kept its owner since the question. A question asked in
// generation 1 and answered after the owner changed, in generation 2, is dropped, so an old
// watcher's answer cannot overwrite the new one's state.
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
    // Raised before any new question, because ask() notes the generation at the time of the call.
    ++FWatcherGeneration;
    FWatcherOwner = owner;
    // These facts belonged to the previous owner. They are cleared and reported before the new
    // owner is asked, so nothing counts as shown in the meantime.
    FRegistered = false;
    FHostRegistered = false;
    FWatcherIsShell = false;
    update();
    if (owner.isEmpty()) {
        settle();
    } else {
        // If the name is not owned yet, the handler of the name request registers the item later.
        if (FName == Name::Owned)
            registerItem();
        askForHost();
        askWhetherTheShellWatches();
    }
}

void StatusNotifierRegistration::askWhetherTheShellWatches()
{
    QDBusMessage owner = BusCall(QStringLiteral("GetNameOwner"));
    owner << QStringLiteral("org.gnome.Shell");
    ask(owner, [this](const QDBusMessage& reply) {
        // Both are unique connection names, so they are equal when one process holds both
        // services, for example when each is ":1.25".
        FWatcherIsShell =
            reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toString() == FWatcherOwner;
    });
}

void StatusNotifierRegistration::registerItem()
{
    // Sent to the owner's unique name, so it reaches this very process and not a successor that
    // has taken over the service name.
    QDBusMessage registration = QDBusMessage::createMethodCall(FWatcherOwner, WatcherPath, WatcherInterface,
                                                               QStringLiteral("RegisterStatusNotifierItem"));
    // The item's own name: the item is at the path hosts look for first,
    // and it goes from the watcher's list when the name is given up or the
    // process ends.
    registration << FItemService;
    ask(registration, [this](const QDBusMessage& reply) {
        // The name may have been given up while the call was under way; a successful reply then no
        // longer counts.
        FRegistered = FName == Name::Owned && reply.type() == QDBusMessage::ReplyMessage;
        update();
    });
}

void StatusNotifierRegistration::askForHost()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        FWatcherOwner, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    ask(question, [this](const QDBusMessage& reply) {
        // Get wraps the property's value in a D-Bus variant, hence the double unwrapping. An error
        // reply counts as no host.
        FHostRegistered = reply.type() == QDBusMessage::ReplyMessage
                          && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        update();
        // Comes after update(), so whoever hears settled() finds the state current.
        settle();
    });
}

void StatusNotifierRegistration::hostsChanged()
{
    // The signal may come from any sender, so it only prompts a fresh question to the current
    // owner.
    if (!FWatcherOwner.isEmpty())
        askForHost();
}

void StatusNotifierRegistration::update()
{
    // All three are needed: an item registered with a watcher that has no host is drawn nowhere.
    // hostAvailable leaves FWanted out, so with a host present and the item unwanted, shown is
    // false and hostAvailable true.
    const bool shown = FWanted && FRegistered && FHostRegistered;
    const bool hostAvailable = !FWatcherOwner.isEmpty() && FHostRegistered;
    if (shown == FShown && hostAvailable == FHostAvailable)
        return;
    // Both are stored before the signal, so that its receivers read the new values.
    FShown = shown;
    FHostAvailable = hostAvailable;
    emit changed();
}
