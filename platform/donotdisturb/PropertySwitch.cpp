/*
 * Follows one D-Bus property of one server. The constructor subscribes to its changes and asks for
 * the current value; replies and announcements that carry a value meet in take(), where FReading
 * turns it into on or off. An error reply turns the switch off and emits missing().
 */
#include "PropertySwitch.h"

#include "BusQuestion.h"

#include <QDBusMessage>

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString PropertiesChanged = QStringLiteral("PropertiesChanged");

} // namespace

PropertySwitch::PropertySwitch(const QDBusConnection& bus, const QString& owner, Property property, Reading reading,
                               QObject* parent)
    : DoNotDisturbSwitch(parent)
    , FBus(bus)
    , FOwner(owner)
    , FProperty(std::move(property))
    , FReading(std::move(reading))
{
    // A unique name as the sender: Qt has no owner to look up, and the bus
    // sends nothing of another program's.
    FBus.connect(FOwner, FProperty.path, PropertiesInterface, PropertiesChanged, this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // Asked only after subscribing, so that a change made in between is still announced.
    ask();
}

void PropertySwitch::ask()
{
    QDBusMessage question =
        QDBusMessage::createMethodCall(FOwner, FProperty.path, PropertiesInterface, QStringLiteral("Get"));
    question << FProperty.interface << FProperty.name;
    AskBus(FBus, question, this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            take(ReplyValue(reply));
        } else {
            // Off before missing() goes out, so its handlers find the switch already settled.
            setOn(false);
            emit missing();
        }
    });
}

void PropertySwitch::take(const QVariant& value)
{
    // Set before setOn(), whose changed() may run handlers that call hasAnswered().
    FAnswered = true;
    setOn(FReading(value));
}

void PropertySwitch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated)
{
    // The signal covers all interfaces at this path, and another one may have a property of the
    // same name.
    if (interface != FProperty.interface)
        return;
    const auto value = changed.constFind(FProperty.name);
    if (value != changed.constEnd())
        take(*value);
    else if (invalidated.contains(FProperty.name))
        ask();
}
