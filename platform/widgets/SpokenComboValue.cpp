#include "SpokenComboValue.h"

#include <QAccessible>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// Qt 6.4 sends a description change to the AT-SPI bus with the object in
// place of the new text, which Orca cannot speak. The same event with the
// text, on the connection and object path Qt's bridge uses; without that
// connection (no screen reader's bus) there is nobody to tell.
void AnnounceDescription(QComboBox& box)
{
    if (!QAccessible::isActive())
        return;
    QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    if (!bus.isConnected() || !accessible)
        return;
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    QDBusMessage change =
        QDBusMessage::createSignal(prefix + QString::number(QAccessible::uniqueId(accessible)),
                                   QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(prefix + QStringLiteral("root"));
    application.endStructure();
    change << QStringLiteral("accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(box.accessibleDescription())) << QVariant::fromValue(application);
    bus.send(change);
}

} // namespace

void SpeakCurrentItem(QComboBox& box)
{
    box.setAccessibleDescription(box.currentText());
    QObject::connect(&box, &QComboBox::currentTextChanged, &box, [&box](const QString& text) {
        box.setAccessibleDescription(text);
        AnnounceDescription(box);
    });
}
