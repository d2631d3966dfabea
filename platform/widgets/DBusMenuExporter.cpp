/*
 * Answers a desktop's dbusmenu calls from a copy of a menu's entries. On the window's thread,
 * setMenu() and changed() copy the actions into FEntries under FMutex, raise the revision and emit
 * LayoutUpdated. The calls from the bus run on FThread and read only that copy, through exists(),
 * propertiesOf() and layoutOf(). A click goes the other way: perform() queues it to FWindowSide,
 * where the action is triggered.
 */
#include "DBusMenuExporter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMutexLocker>

namespace {

// The label with its mnemonic the dbusmenu way: '_' marks it, "__" is a
// plain underscore.
QString MenuLabel(const QString& text)
{
    // "&Open" becomes "_Open", "A && B" becomes "A & B" and "a_b" becomes "a__b". An ampersand at
    // the very end has nothing to mark and stays as it is.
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

DBusMenuExporter::DBusMenuExporter()
{
    RegisterTrayDBusTypes();
    FThread.setObjectName(QStringLiteral("dbusmenu"));
    FThread.start();
    // FMenu's actions stay out of reach from here on: FWindowSide is a member without a parent, so
    // it does not move along and still belongs to the thread that made the exporter.
    moveToThread(&FThread);
}

DBusMenuExporter::~DBusMenuExporter()
{
    // Back on the thread that ends it before its own thread stops: the bus's
    // signal relay, its child, is then destroyed with it where it is.
    QThread* ending = QThread::currentThread();
    // An object can only be moved away by the thread it lives on, hence the blocking call. It
    // needs FThread's event loop still running, so quit() comes after it, and the destructor must
    // not run on FThread itself.
    QMetaObject::invokeMethod(
        this, [this, ending] { moveToThread(ending); }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
}

void DBusMenuExporter::setMenu(QMenu* menu)
{
    FMenu = menu;
    if (menu) {
        // FWindowSide as the context keeps changed() on the window's thread; with the exporter as
        // the context it would run on FThread, where FMenu must not be touched.
        for (QAction* action : menu->actions())
            connect(action, &QAction::changed, &FWindowSide, [this] { changed(); });
    }
    changed();
}

void DBusMenuExporter::changed()
{
    QVector<Entry> entries;
    if (FMenu) {
        for (const QAction* action : FMenu->actions())
            entries.append({MenuLabel(action->text()), action->isSeparator(), action->isEnabled(), action->isVisible(),
                            action->isCheckable(), action->isChecked()});
    }
    // The number is taken under the lock, but the signal goes out after it: FMutex is not
    // recursive, and a slot that reads the entries would otherwise lock it twice.
    uint revision;
    {
        const QMutexLocker lock(&FMutex);
        FEntries = entries;
        FRightToLeft = QApplication::layoutDirection() == Qt::RightToLeft;
        revision = ++FRevision;
    }
    emit LayoutUpdated(revision, 0);
}

QString DBusMenuExporter::textDirection() const
{
    const QMutexLocker lock(&FMutex);
    return FRightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

bool DBusMenuExporter::exists(int id) const
{
    const QMutexLocker lock(&FMutex);
    // With three entries the ids 0 to 3 exist; 0, the menu itself, exists even when there are no
    // entries.
    return id >= 0 && id <= FEntries.size();
}

bool DBusMenuExporter::refusedAsTooLarge(qsizetype count)
{
    if (count <= MaxIdsPerCall)
        return false;
    // There is a message to answer only when the call came over the bus. Once the error is sent,
    // the slot's own return value is not.
    if (calledFromDBus())
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"),
                       QStringLiteral("more than %1 entries in one call").arg(MaxIdsPerCall));
    return true;
}

QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList& names) const
{
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const QMutexLocker lock(&FMutex);
        // Checked again under this lock, since the entries may have been replaced after the
        // caller's exists().
        if (id < 1 || id > FEntries.size())
            return {};
        const Entry& entry = FEntries.at(id - 1);
        if (entry.separator) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), entry.label);
            properties.insert(QStringLiteral("enabled"), entry.enabled);
            if (entry.checkable) {
                properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
                properties.insert(QStringLiteral("toggle-state"), entry.checked ? 1 : 0);
            }
        }
        properties.insert(QStringLiteral("visible"), entry.visible);
    }
    // No names means every property. Names the entry does not have are left out without an error,
    // which GetProperty() relies on to notice them.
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
    // A negative depth, such as -1, also lists the children. Entries have none of their own, so
    // the recursion ends one level down whatever the depth.
    if (id == 0 && depth != 0) {
        qsizetype count;
        {
            // Held for the count alone, because propertiesOf() locks the same mutex for each
            // child. If the menu shrinks meanwhile, a child past the end gets empty properties.
            const QMutexLocker lock(&FMutex);
            count = FEntries.size();
        }
        for (int child = 1; child <= count; ++child)
            item.children.append(layoutOf(child, depth - 1, names));
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout)
{
    if (!refusedAsTooLarge(propertyNames.size())) {
        if (exists(parentId))
            layout = layoutOf(parentId, recursionDepth, propertyNames);
        else if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu entry"));
    }
    const QMutexLocker lock(&FMutex);
    return FRevision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList items;
    // The first refusal ends the test, so a call with both lists too long gets one error reply.
    if (refusedAsTooLarge(ids.size()) || refusedAsTooLarge(propertyNames.size()))
        return items;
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
        // An empty string rather than an invalid variant, which D-Bus cannot carry.
        return QDBusVariant(QString());
    }
    return QDBusVariant(properties.value(name));
}

bool DBusMenuExporter::perform(const DBusMenuEvent& event)
{
    // False means only that the id is unknown. Events other than a click, and clicks on the menu
    // itself, are accepted and do nothing.
    if (!exists(event.id))
        return false;
    if (event.id == 0 || event.eventId != QLatin1String("clicked"))
        return true;
    {
        // Clicks that come before the last was carried out are that click.
        const QMutexLocker lock(&FMutex);
        if (FClicksPending.contains(event.id))
            return true;
        FClicksPending.insert(event.id);
    }
    // After the reply, on the window's thread: the action may end the program.
    QMetaObject::invokeMethod(
        &FWindowSide,
        [this, id = event.id] {
            {
                // Taken off before the action runs, so that a click arriving while it runs counts
                // as a new one. The lock is released first too, as the action may lead to
                // changed(), which takes it.
                const QMutexLocker lock(&FMutex);
                FClicksPending.remove(id);
            }
            // The menu may have gone or become shorter since the click was queued.
            if (FMenu && id <= FMenu->actions().size()) {
                QAction* action = FMenu->actions().at(id - 1);
                if (action->isEnabled())
                    action->trigger();
            }
        },
        Qt::QueuedConnection);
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
    if (refusedAsTooLarge(events.size()))
        return errors;
    for (const DBusMenuEvent& event : events) {
        // One unknown id does not stop the rest; it is reported back and the other events are
        // still carried out.
        if (!perform(event))
            errors.append(event.id);
    }
    return errors;
}

bool DBusMenuExporter::AboutToShow(int)
{
    // Nothing to fetch anew before showing: changes have already been announced by LayoutUpdated.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    if (refusedAsTooLarge(ids.size()))
        return {};
    for (const int id : ids) {
        if (!exists(id))
            idErrors.append(id);
    }
    // The empty list says that no entry needs an update; unknown ids go back in idErrors.
    return {};
}
