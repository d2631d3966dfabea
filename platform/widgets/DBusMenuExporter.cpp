#include "DBusMenuExporter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

// The label with its mnemonic the dbusmenu way: '_' marks it, "__" is a
// plain underscore.
QString MenuLabel(const QString& text)
{
    QString label;
    for (int i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == QLatin1Char('_'))
            label += QStringLiteral("__");
        else if (character == QLatin1Char('&') && i + 1 < text.size())
            label += text.at(++i) == QLatin1Char('&') ? QStringLiteral("&") : QLatin1Char('_') + text.at(i);
        else
            label += character;
    }
    return label;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QObject* parent)
    : QObject(parent)
{
    RegisterTrayDBusTypes();
}

void DBusMenuExporter::setMenu(QMenu* menu)
{
    FMenu = menu;
    if (menu) {
        for (QAction* action : menu->actions())
            connect(action, &QAction::changed, this, &DBusMenuExporter::changed, Qt::UniqueConnection);
    }
    changed();
}

void DBusMenuExporter::changed()
{
    emit LayoutUpdated(++FRevision, 0);
}

QString DBusMenuExporter::textDirection() const
{
    return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

QAction* DBusMenuExporter::actionOf(int id) const
{
    if (!FMenu || id < 1 || id > FMenu->actions().size())
        return nullptr;
    return FMenu->actions().at(id - 1);
}

QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList& names) const
{
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction* action = actionOf(id)) {
        if (action->isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), MenuLabel(action->text()));
            properties.insert(QStringLiteral("enabled"), action->isEnabled());
            if (action->isCheckable()) {
                properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
                properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
            }
        }
        properties.insert(QStringLiteral("visible"), action->isVisible());
    }
    if (names.isEmpty())
        return properties;
    QVariantMap asked;
    for (const QString& name : names) {
        if (properties.contains(name))
            asked.insert(name, properties.value(name));
    }
    return asked;
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList& names) const
{
    DBusMenuLayoutItem item{id, propertiesOf(id, names), {}};
    if (id == 0 && depth != 0 && FMenu) {
        for (int child = 1; child <= FMenu->actions().size(); ++child)
            item.children.append(layoutOf(child, depth - 1, names));
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout)
{
    if (!exists(parentId)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu entry"));
        return FRevision;
    }
    layout = layoutOf(parentId, recursionDepth, propertyNames);
    return FRevision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList items;
    for (const int id : ids) {
        if (exists(id))
            items.append({id, propertiesOf(id, propertyNames)});
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    const QVariantMap properties = propertiesOf(id, {name});
    if (!properties.contains(name)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property"));
        return QDBusVariant(QString());
    }
    return QDBusVariant(properties.value(name));
}

bool DBusMenuExporter::perform(const DBusMenuEvent& event)
{
    QAction* action = actionOf(event.id);
    if (!action && event.id != 0)
        return false;
    if (action && event.eventId == QLatin1String("clicked") && action->isEnabled()) {
        // After the reply: the action may end the program.
        QTimer::singleShot(0, action, &QAction::trigger);
    }
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp)
{
    if (!perform({id, eventId, data, timestamp}) && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu entry"));
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events)
{
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
        if (!perform(event))
            errors.append(event.id);
    }
    return errors;
}

bool DBusMenuExporter::AboutToShow(int)
{
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (const int id : ids) {
        if (!exists(id))
            idErrors.append(id);
    }
    return {};
}
