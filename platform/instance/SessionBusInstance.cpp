/*
 * Keeps one instance per bus name by owning that name on the session bus, and passes commands to
 * the owner when someone else has it. claim() exports an ApplicationInterface object and then asks
 * for the name; commands that arrive there come out as received(). send() calls the same object
 * path at whoever owns the name, so both sides must be built with the same service name. release()
 * undoes claim(), and the destructor runs it before closing the connection.
 */
#include "SessionBusInstance.h"

#include "ApplicationInterface.h"

#include <QAtomicInt>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// A connection of our own: the name goes with it, and Qt's own users of the
// shared session connection (the tray, accessibility) are not disturbed.
QString NewConnectionName()
{
    // Qt looks connections up by name and would hand back an existing one for a name in use, so
    // the counter makes each name unique within the process.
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
    release();
    QDBusConnection::disconnectFromBus(FConnection.name());
}

bool SessionBusInstance::isConnected() const
{
    return FConnection.isConnected();
}

QString SessionBusInstance::objectPath(const QString& serviceName)
{
    // "org.example.My-App" becomes "/org/example/My_App": an object path may not contain a hyphen.
    QString path = QLatin1Char('/') + serviceName;
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

SessionBusInstance::Claim SessionBusInstance::claim()
{
    if (FOwned)
        return Claim::Owned;
    if (!isConnected())
        return Claim::Unavailable;
    // The object first: whoever sees the name can call it at once.
    if (!FInterface) {
        FInterface = new ApplicationInterface([this](InstanceCommand command) { emit received(command); }, this);
        FConnection.registerObject(objectPath(FServiceName), FInterface, QDBusConnection::ExportScriptableSlots);
    }
    // Without queueing, a name in use is answered at once as Taken, and this process does not
    // become its owner later by surprise.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = FConnection.interface()->registerService(
        FServiceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::Unavailable;
    FOwned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return FOwned ? Claim::Owned : Claim::Taken;
}

void SessionBusInstance::release()
{
    // The reverse of claim(): the name goes first, so that nobody finds it without its object.
    if (FOwned)
        FConnection.interface()->unregisterService(FServiceName);
    FOwned = false;
    if (FInterface) {
        FConnection.unregisterObject(objectPath(FServiceName));
        delete FInterface;
        FInterface = nullptr;
    }
}

bool SessionBusInstance::hasOwner() const
{
    // A failed query reads as false, the same as no owner.
    return isConnected() && FConnection.interface()->isServiceRegistered(FServiceName).value();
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
    // Any other error counts as the owner's own answer, such as InvalidArgs from ActivateAction
    // for an action it does not know.
    if (reply.type() == QDBusMessage::ErrorMessage && !notFromTheOwner.contains(reply.errorName()))
        return Delivery::Refused;
    return Delivery::Failed;
}
