#pragma once

#include "DBusMenuExporter.h"
#include "NotificationAreaWatcher.h"
#include "StatusNotifierItem.h"
#include "StatusNotifierRegistration.h"
#include "XEmbedTrayIcon.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

// The notification-area icon, in whichever notification area the desktop
// has: a status-notifier host (KDE Plasma, GNOME's AppIndicator extension,
// waybar, Xfce) when one shows the item, otherwise an X11 tray (XEmbed).
// Either may come, go and come back while the program runs.
//
// It reports a left click as a click and a double click as the click of its
// first press followed by a double click, whichever way the desktop delivers
// them; the right button opens the popup menu and reports nothing.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // The program wants the icon shown; it is drawn where a notification area is.
    bool isActive() const { return FActive; }
    void setActive(bool active);

    QString hint() const { return FHint; }
    void setHint(const QString& hint);
    void setIcon(const QIcon& icon);
    void setPopupMenu(QMenu* menu);

    // Two presses this close together make a double click; the desktop's
    // double-click interval unless set.
    void setDoubleClickInterval(int milliseconds) { FDoubleClickInterval = milliseconds; }

    // A notification area would show the icon: a host shows the item, or
    // an X11 tray is there. Known without waiting; changes are signalled.
    bool isAvailable() const { return FAvailable; }
    // Whether the desktop has a notification area is known: an X11 tray is
    // there, or the session bus has answered for the status notifiers
    // (availabilityKnown once it has). Until then an icon may yet be shown.
    bool isAvailabilityKnown() const { return FAvailable || FRegistration.isSettled(); }

    // Where the system's activation reports arrive.
    void activate(QSystemTrayIcon::ActivationReason reason);

signals:
    void click(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void dblClick();
    void availabilityChanged(bool available);
    void availabilityKnown();

private:
    bool withinDoubleClick(const QElapsedTimer& since) const;
    void reportClick(Qt::MouseButton button);
    void popUpMenu(QPoint position);
    // Shows the icon in the one notification area that should have it.
    void place();

    bool FActive = false;
    bool FAvailable = false;
    QString FHint;
    QIcon FIcon;
    QPointer<QMenu> FMenu;
    DBusMenuExporter FMenuExporter;
    StatusNotifierItem FItem;
    StatusNotifierRegistration FRegistration;
    NotificationAreaWatcher FNotificationArea;
    std::unique_ptr<XEmbedTrayIcon> FDocked;
    int FDoubleClickInterval;
    // The press that may begin a double click, and the double click already
    // reported, so that a desktop's late DoubleClick after two Triggers is
    // not reported again.
    QElapsedTimer FFirstPress;
    QElapsedTimer FDoubleClickReported;
};
