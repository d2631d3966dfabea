#include "XfceNotifydSetting.h"

#include "BusQuestion.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString XfconfService = QStringLiteral("org.xfce.Xfconf");
const QString XfconfPath = QStringLiteral("/org/xfce/Xfconf");
const QString XfconfInterface = QStringLiteral("org.xfce.Xfconf");
const QString Channel = QStringLiteral("xfce4-notifyd");
const QString Switch = QStringLiteral("/do-not-disturb");

} // namespace

XfceNotifydSetting::XfceNotifydSetting(const QDBusConnection& bus, QObject* parent)
    : DoNotDisturbSwitch(parent)
    , FBus(bus)
{
    // From any sender: naming the settings daemon's service would make Qt
    // look up its owner there and then, waiting for the bus.
    FBus.connect(QString(), XfconfPath, XfconfInterface, QStringLiteral("PropertyChanged"), this,
                 SLOT(propertyChanged(QString, QString, QDBusVariant)));
    FBus.connect(QString(), XfconfPath, XfconfInterface, QStringLiteral("PropertyRemoved"), this,
                 SLOT(propertyRemoved(QString, QString)));
    QDBusMessage question =
        QDBusMessage::createMethodCall(XfconfService, XfconfPath, XfconfInterface, QStringLiteral("GetProperty"));
    question << Channel << Switch;
    // An error is a switch never set, or no settings daemon: off either way.
    AskBus(FBus, question, this, [this](const QDBusMessage& reply) { setOn(ReplyValue(reply).toBool()); });
}

bool XfceNotifydSetting::IsTheSwitch(const QString& channel, const QString& property)
{
    return channel == Channel && property == Switch;
}

void XfceNotifydSetting::propertyChanged(const QString& channel, const QString& property, const QDBusVariant& value)
{
    if (IsTheSwitch(channel, property))
        setOn(value.variant().toBool());
}

void XfceNotifydSetting::propertyRemoved(const QString& channel, const QString& property)
{
    if (IsTheSwitch(channel, property))
        setOn(false);
}
