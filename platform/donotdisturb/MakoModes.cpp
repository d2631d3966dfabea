/*
 * Mirrors a PropertySwitch on mako's modes. Once that switch emits missing(), the modes are asked
 * for with ListModes instead, at once and again at each aboutToSpeak(); both routes judge the
 * answer with HasQuietMode().
 */
#include "MakoModes.h"

#include "BusQuestion.h"

#include <QDBusMessage>
#include <QStringList>

namespace {

const QString MakoPath = QStringLiteral("/fr/emersion/Mako");
const QString MakoInterface = QStringLiteral("fr.emersion.Mako");

bool HasQuietMode(const QVariant& modes)
{
    // A value that cannot become a string list gives an empty one, which reads as off.
    return modes.toStringList().contains(MakoModes::QuietMode);
}

} // namespace

const QString MakoModes::QuietMode = QStringLiteral("do-not-disturb");

MakoModes::MakoModes(const QDBusConnection& bus, const QString& owner, QObject* parent)
    : DoNotDisturbSwitch(parent)
    , FBus(bus)
    , FOwner(owner)
    , FModes(bus, owner, {MakoPath, MakoInterface, QStringLiteral("Modes")}, &HasQuietMode)
{
    connect(&FModes, &DoNotDisturbSwitch::changed, this, [this] { setOn(FModes.isOn()); });
    connect(&FModes, &PropertySwitch::missing, this, [this] {
        // Nothing clears this again, so each later aboutToSpeak() asks anew.
        FUnannounced = true;
        listModes();
    });
}

void MakoModes::aboutToSpeak()
{
    if (FUnannounced)
        listModes();
}

void MakoModes::listModes()
{
    const QDBusMessage question =
        QDBusMessage::createMethodCall(FOwner, MakoPath, MakoInterface, QStringLiteral("ListModes"));
    AskBus(FBus, question, this, [this](const QDBusMessage& reply) { setOn(HasQuietMode(ReplyValue(reply))); });
}
