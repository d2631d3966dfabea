/*
 * Follows whichever server owns the notification name and reduces its do-not-disturb switches to
 * one on/off state. Once the bus is joined, follow() learns the owner; ownerChanged() drops the
 * old server's switches, adds the common one and asks the server's name, from which identified()
 * picks a further switch. Each change of a switch leads to update(), which alone sets FOn and
 * emits changed().
 */
#include "DesktopDoNotDisturb.h"

#include "BusQuestion.h"
#include "GnomeBanners.h"
#include "MakoModes.h"
#include "PropertySwitch.h"
#include "XfceNotifydSetting.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QThread>

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopDoNotDisturb::DesktopDoNotDisturb(QObject* parent)
    : DoNotDisturb(parent)
    , FBus(QStringLiteral("unjoined"))
{
    // Joining the bus can block, so a short-lived thread does it; follow() then runs on this
    // object's thread and gets the connection already made. Until then FBus is a name without a
    // connection.
    QThread* joining = QThread::create([] { QDBusConnection::sessionBus(); });
    connect(joining, &QThread::finished, joining, &QObject::deleteLater);
    connect(joining, &QThread::finished, this, [this] { follow(QDBusConnection::sessionBus()); });
    joining->start();
}

DesktopDoNotDisturb::DesktopDoNotDisturb(const QDBusConnection& bus, QObject* parent)
    : DoNotDisturb(parent)
    , FBus(bus)
{
    follow(bus);
}

void DesktopDoNotDisturb::follow(const QDBusConnection& bus)
{
    FBus = bus;
    // Without a bus there are no switches, so the state stays off and serverChanged() is not
    // emitted.
    if (!FBus.isConnected())
        return;
    // Watching starts before the question is sent, so that no change of owner falls between the
    // two.
    auto* watcher = new QDBusServiceWatcher(NotificationsService, FBus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
    QDBusMessage question =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    question << NotificationsService;
    AskBus(FBus, question, this, [this](const QDBusMessage& reply) {
        // The watcher may have told of a newer owner meanwhile.
        if (!FOwnerKnown)
            ownerChanged(ReplyValue(reply).toString());
    });
}

void DesktopDoNotDisturb::ownerChanged(const QString& owner)
{
    // The first answer passes even when it is empty, as it is after an error, so listeners also
    // hear that there is no server.
    if (FOwnerKnown && owner == FOwner)
        return;
    FOwnerKnown = true;
    FOwner = owner;
    FServerName.clear();
    FSwitches.clear();
    // With the switches gone this reports off at once if the old server had it on.
    update();
    if (owner.isEmpty()) {
        emit serverChanged();
        return;
    }
    add(std::make_unique<PropertySwitch>(
        FBus, owner, PropertySwitch::Property{NotificationsPath, NotificationsService, QStringLiteral("Inhibited")},
        [](const QVariant& value) { return value.toBool(); }));
    const QDBusMessage question = QDBusMessage::createMethodCall(owner, NotificationsPath, NotificationsService,
                                                                 QStringLiteral("GetServerInformation"));
    AskBus(FBus, question, this, [this, owner](const QDBusMessage& reply) {
        // A late answer from a server that has since been replaced must not add its switch to the
        // new one's.
        if (owner == FOwner)
            identified(owner, ReplyValue(reply).toString());
    });
}

void DesktopDoNotDisturb::identified(const QString& owner, const QString& name)
{
    // An unknown name, or the empty one an error gives, adds no switch; the "Inhibited" one still
    // counts.
    FServerName = name;
    if (name == QLatin1String("gnome-shell"))
        add(std::make_unique<GnomeBanners>());
    else if (name == QLatin1String("Xfce Notify Daemon"))
        add(std::make_unique<XfceNotifydSetting>(FBus));
    else if (name == QLatin1String("dunst"))
        add(std::make_unique<PropertySwitch>(FBus, owner,
                                             PropertySwitch::Property{NotificationsPath,
                                                                      QStringLiteral("org.dunstproject.cmd0"),
                                                                      QStringLiteral("paused")},
                                             [](const QVariant& value) { return value.toBool(); }));
    else if (name == QLatin1String("mako"))
        add(std::make_unique<MakoModes>(FBus, owner));
    emit serverChanged();
}

void DesktopDoNotDisturb::add(std::unique_ptr<DoNotDisturbSwitch> theSwitch)
{
    connect(theSwitch.get(), &DoNotDisturbSwitch::changed, this, &DesktopDoNotDisturb::update);
    FSwitches.push_back(std::move(theSwitch));
    // A switch that is already on when added counts from here, without waiting for its signal.
    update();
}

void DesktopDoNotDisturb::aboutToSpeak()
{
    for (const auto& theSwitch : FSwitches)
        theSwitch->aboutToSpeak();
}

void DesktopDoNotDisturb::update()
{
    bool on = false;
    for (const auto& theSwitch : FSwitches)
        on = on || theSwitch->isOn();
    // Only a change of the combined state is told: with two switches on, turning one off emits
    // nothing.
    if (on == FOn)
        return;
    FOn = on;
    emit changed(on);
}
