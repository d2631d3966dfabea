/*
 * Presents one icon through two backends, a status-notifier item on the session bus and a docked
 * X11 window, and merges their press reports into one stream of signals. A change of the wanted
 * state, the registration or the X11 tray ends in place(), which works out the backend anew from
 * the current state. The docked window exists only while it is used, so the hint and icon are
 * stored here for the next one.
 */
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace {

const QString ItemPath = QStringLiteral("/StatusNotifierItem");
// The item is built with this path and the registration exports the menu at it, so both must use
// the same one.
const QString MenuPath = QStringLiteral("/MenuBar");

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
    , FItem(QStringLiteral(HORALIA_APPSTREAM_ID), QDBusObjectPath(MenuPath))
    , FRegistration(FItem, ItemPath, FMenuExporter, MenuPath)
    , FDoubleClickInterval(QApplication::doubleClickInterval())
{
    FAvailable = FNotificationArea.isAvailable();
    connect(&FItem, &StatusNotifierItem::activated, this, [this] {
        activate(FRegistration.activatesOnDoubleClickOnly() ? QSystemTrayIcon::DoubleClick : QSystemTrayIcon::Trigger);
    });
    connect(&FItem, &StatusNotifierItem::secondaryActivated, this, [this] { activate(QSystemTrayIcon::MiddleClick); });
    connect(&FItem, &StatusNotifierItem::contextMenuRequested, this, &TrayIcon::popUpMenu);
    connect(&FRegistration, &StatusNotifierRegistration::changed, this, &TrayIcon::place);
    connect(&FRegistration, &StatusNotifierRegistration::settled, this, &TrayIcon::availabilityKnown);
    // The window was docked in the previous tray, and place() keeps a window that exists: without
    // the reset it would request no new dock.
    connect(&FNotificationArea, &NotificationAreaWatcher::trayChanged, this, [this] {
        FDocked.reset();
        place();
    });
}

// Members go in reverse order, so the registration is destroyed before the item and the menu
// exporter it refers to.
TrayIcon::~TrayIcon() = default;

void TrayIcon::setActive(bool active)
{
    FActive = active;
    place();
}

void TrayIcon::setHint(const QString& hint)
{
    FHint = hint;
    FItem.setToolTip(hint);
    if (FDocked)
        FDocked->setToolTip(hint);
}

void TrayIcon::setIcon(const QIcon& icon)
{
    FIcon = icon;
    FItem.setIcon(icon);
    if (FDocked)
        FDocked->setIcon(icon);
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    FMenu = menu;
    FMenuExporter.setMenu(menu);
}

void TrayIcon::popUpMenu(QPoint position)
{
    if (!FMenu)
        return;
    FMenu->popup(position);
    // Opened on its first entry, as a menu opened from the keyboard is: a
    // screen reader says where the user is, where it would say nothing.
    for (QAction* action : FMenu->actions()) {
        if (action->isEnabled() && action->isVisible() && !action->isSeparator()) {
            FMenu->setActiveAction(action);
            break;
        }
    }
}

// A host that shows the item comes first: where it also runs an X11 tray
// (Xfce's panel, KDE's proxy for old icons), the icon would otherwise be there twice.
void TrayIcon::place()
{
    FRegistration.setWanted(FActive);
    // Asks whether a host would draw the item, not isShown(), so the answer also counts while the
    // icon is inactive.
    const bool statusNotifier = FRegistration.hostAvailable();
    FItem.setActive(FActive && statusNotifier);
    const bool docked = FActive && !statusNotifier && FNotificationArea.isAvailable();
    if (docked && !FDocked) {
        const bool translucent = FNotificationArea.trayVisualHasAlpha();
        FDocked = std::make_unique<XEmbedTrayIcon>(FIcon, translucent);
        if (!translucent)
            FNotificationArea.useParentBackground(FDocked->winId());
        FDocked->setToolTip(FHint);
        connect(FDocked.get(), &XEmbedTrayIcon::activated, this, &TrayIcon::activate);
        connect(FDocked.get(), &XEmbedTrayIcon::contextMenuRequested, this, &TrayIcon::popUpMenu);
        FNotificationArea.requestDock(FDocked->winId());
        FDocked->show();
    } else if (!docked) {
        FDocked.reset();
    }
    const bool available = statusNotifier || FNotificationArea.isAvailable();
    // Stored before the signal, so that a slot calling isAvailable() reads the new value.
    if (available != FAvailable) {
        FAvailable = available;
        emit availabilityChanged(available);
    }
}

bool TrayIcon::withinDoubleClick(const QElapsedTimer& since) const
{
    // An invalid timer means no press is pending. The limit is inclusive: with an interval of 400,
    // 400 ms still counts and 401 does not.
    return since.isValid() && since.elapsed() <= FDoubleClickInterval;
}

void TrayIcon::reportClick(Qt::MouseButton button)
{
    emit click(button, QApplication::queryKeyboardModifiers(), QCursor::pos());
}

// With an interval of 400 ms, Triggers at 0 and 200 give a click, then a double click, and a
// DoubleClick at 210 is swallowed. A Trigger at 0 and a DoubleClick at 200 give the same two
// signals.
void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (withinDoubleClick(FFirstPress)) {
            // Desktops without double clicks of their own send a second Trigger.
            FFirstPress.invalidate();
            FDoubleClickReported.start();
            emit dblClick();
        } else {
            FFirstPress.start();
            // A DoubleClick after this press belongs to it, not to the pair reported before.
            FDoubleClickReported.invalidate();
            reportClick(Qt::LeftButton);
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        if (withinDoubleClick(FDoubleClickReported)) {
            FDoubleClickReported.invalidate();
            break;
        }
        // A desktop that reports the double click alone still owes the click.
        if (!withinDoubleClick(FFirstPress))
            reportClick(Qt::LeftButton);
        FFirstPress.invalidate();
        emit dblClick();
        break;
    case QSystemTrayIcon::MiddleClick:
        reportClick(Qt::MiddleButton);
        break;
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
