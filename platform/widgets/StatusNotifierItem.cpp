#include "StatusNotifierItem.h"

StatusNotifierItem::StatusNotifierItem(const QString& id, const QDBusObjectPath& menu, QObject* parent)
    : QObject(parent)
    , FId(id)
    , FMenu(menu)
{
    RegisterTrayDBusTypes();
}

void StatusNotifierItem::setIcon(const QIcon& icon)
{
    FPixmaps = StatusNotifierPixmapsOf(icon);
    emit NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    if (text == FToolTip)
        return;
    FToolTip = text;
    emit NewToolTip();
}

void StatusNotifierItem::setActive(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    emit NewStatus(status());
}

// The theme's icon scales crisply to whatever size the host draws; the
// pictures are for a program that runs from where it was built.
QString StatusNotifierItem::iconName() const
{
    return QIcon::hasThemeIcon(FId) ? FId : QString();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    return {iconName(), {}, FToolTip, {}};
}

void StatusNotifierItem::Activate(int x, int y)
{
    emit activated(QPoint(x, y));
}

void StatusNotifierItem::SecondaryActivate(int x, int y)
{
    emit secondaryActivated(QPoint(x, y));
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    emit contextMenuRequested(QPoint(x, y));
}
