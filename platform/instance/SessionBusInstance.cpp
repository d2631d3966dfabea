/*
 * Claims a well-known name on the session bus for this process, or hands a command to the process
 * that has it. claim() exports an object and then asks for the name; release() and the destructor
 * undo that. hasOwner() and send() act only as a client and change neither FOwned nor FInterface,
 * so they work without a claim. Each question to the bus blocks the calling thread until its reply
 * or the timeout.
 */
#include "SessionBusInstance.h"

#include "ApplicationInterface.h"

#include <QAtomicInt>
#include <QDBusMessage>

namespace {

// A connection of our own: the name goes with it, and Qt's own users of the
// shared session connection (the tray, accessibility) are not disturbed.
QString NewConnectionName()
{
    // connectToBus() returns the existing connection when a name is reused, so two instances would
    // share one and the first to end would take it from the other. Relaxed order is enough, as
    // only distinct numbers matter.
    static QAtomicInt count;
    return QStringLiteral("horalia-instance-%1").arg(count.fetchAndAddRelaxed(1));
}

} // namespace

SessionBusInstance::SessionBusInstance(const QString& serviceName, QObject* parent)
    : QObject(parent)
    , FServiceName(serviceName)
    , FConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, NewConnectionName()))
{
}

SessionBusInstance::~SessionBusInstance()
{
    unexport();
    // This only drops Qt's entry for the name; the connection closes when its last copy, here
    // FConnection, is destroyed.
    QDBusConnection::disconnectFromBus(FConnection.name());
}

bool SessionBusInstance::isConnected() const
{
    return FConnection.isConnected();
}

QString SessionBusInstance::objectPath(const QString& serviceName)
{
    QString path = QLatin1Char('/') + serviceName;
    // An object path allows no hyphen, though a bus name does: org.example.My-App becomes
    // /org/example/My_App.
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

QDBusMessage SessionBusInstance::busCall(const QString& method, const QVariantList& arguments) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

SessionBusInstance::Claim SessionBusInstance::claim(int timeoutMs)
{
    if (FOwned)
        return Claim::Owned;
    if (!isConnected())
        return Claim::Unavailable;
    // The object first: whoever sees the name can call it at once.
    if (!FInterface) {
        // The object outlives an answer of Taken or Unavailable; a later claim() reuses it until
        // release() deletes it.
        FInterface = new ApplicationInterface([this](InstanceCommand command) { emit received(command); }, this);
        FConnection.registerObject(objectPath(FServiceName), FInterface, QDBusConnection::ExportScriptableSlots);
    }
    // Not queued for the name, and not to be replaced in it.
    constexpr uint DoNotQueue = 4;
    constexpr uint PrimaryOwner = 1;
    constexpr uint AlreadyOwner = 4;
    // The flag must be a uint, since RequestName expects a string and an unsigned integer.
    const QDBusMessage reply =
        FConnection.call(busCall(QStringLiteral("RequestName"), {FServiceName, DoNotQueue}), QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Claim::Unavailable;
    const uint answer = reply.arguments().first().toUInt();
    // An answer of 3, for example, means that the name exists elsewhere, and gives Taken.
    FOwned = answer == PrimaryOwner || answer == AlreadyOwner;
    return FOwned ? Claim::Owned : Claim::Taken;
}

void SessionBusInstance::release()
{
    // The reverse of claim(): the name goes first, then the object behind it.
    if (FOwned)
        FConnection.send(busCall(QStringLiteral("ReleaseName"), {FServiceName}));
    FOwned = false;
    unexport();
}

void SessionBusInstance::unexport()
{
    if (FInterface) {
        FConnection.unregisterObject(objectPath(FServiceName));
        delete FInterface;
        // Null again, so that the next claim() exports a new object.
        FInterface = nullptr;
    }
}

bool SessionBusInstance::hasOwner(int timeoutMs) const
{
    if (!isConnected())
        return false;
    const QDBusMessage reply =
        FConnection.call(busCall(QStringLiteral("NameHasOwner"), {FServiceName}), QDBus::Block, timeoutMs);
    // An error or a timeout also gives false, so false does not prove the name free.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().first().toBool();
}

SessionBusInstance::Delivery SessionBusInstance::send(InstanceCommand command, int timeoutMs) const
{
    if (!isConnected())
        return Delivery::Failed;
    QDBusMessage call;
    if (command == InstanceCommand::Show) {
        call = QDBusMessage::createMethodCall(FServiceName, objectPath(FServiceName), ApplicationInterface::Name,
                                              QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(FServiceName, objectPath(FServiceName), ApplicationInterface::Name,
                                              QStringLiteral("ActivateAction"));
        call << InstanceCommands::Name(command) << QVariantList() << QVariantMap();
    }
    const QDBusMessage reply = FConnection.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Delivery::Taken;
    // These come from the bus or from Qt, not from the owner: a clock that
    // has just ended, or one that is busy.
    static const QStringList notFromTheOwner{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
    };
    // UnknownMethod, for example, gives Refused and NoReply gives Failed. SingleInstance gives up
    // after a few refusals but repeats failures until its patience ends.
    if (reply.type() == QDBusMessage::ErrorMessage && !notFromTheOwner.contains(reply.errorName()))
        return Delivery::Refused;
    return Delivery::Failed;
}
