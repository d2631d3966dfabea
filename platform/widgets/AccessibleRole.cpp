/*
 * Keeps the wanted role as a dynamic property on the widget itself and installs, on first use, an
 * accessibility factory that reads it back. A widget without the property gets nullptr there,
 * which leaves it to Qt's own factories.
 */
#include "AccessibleRole.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char RoleProperty[] = "accessibleRole";

// Asked before Qt's own for each class of the object, the most derived first.
QAccessibleInterface* WidgetWithRole(const QString&, QObject* object)
{
    if (!object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget& widget, QAccessible::Role role)
{
    // The static's initialiser runs once per process, so later calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(WidgetWithRole);
        return true;
    }();
    Q_UNUSED(installed);
    widget.setProperty(RoleProperty, int(role));
}
