#pragma once

#include "TrayDBusTypes.h"

#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <QPoint>

// The clock's icon as org.kde.StatusNotifierItem describes one: what a
// status-notifier host (KDE Plasma, GNOME's AppIndicator extension,
// waybar, Xfce's panel) reads to draw it, and the clicks it reports back.
// Passive while the window is shown (and then off the watcher's list, see
// StatusNotifierRegistration), so that hosts leave it out.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(QString IconThemePath READ noName)
    Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // id names the program to hosts and, where the icon theme has it, the icon.
    StatusNotifierItem(const QString& id, const QDBusObjectPath& menu, QObject* parent = nullptr);

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void setActive(bool active);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return FId; }
    QString title() const { return QStringLiteral("Horalia"); }
    QString status() const { return FActive ? QStringLiteral("Active") : QStringLiteral("Passive"); }
    int windowId() const { return 0; }
    QString iconName() const;
    StatusNotifierPixmaps iconPixmap() const { return FPixmaps; }
    QString noName() const { return {}; }
    StatusNotifierToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return FMenu; }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    // The clock has nothing to scroll through.
    Q_SCRIPTABLE void Scroll(int, const QString&) {}

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);

    // The host's left click, middle click and request for the menu.
    void activated(QPoint position);
    void secondaryActivated(QPoint position);
    void contextMenuRequested(QPoint position);

private:
    QString FId;
    QDBusObjectPath FMenu;
    StatusNotifierPixmaps FPixmaps;
    QString FToolTip;
    bool FActive = false;
};
