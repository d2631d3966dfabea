#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>

class QIcon;
class QMenu;

// The notification-area icon. It reports a left click as a click and a
// double click as the click of its first press followed by a double click,
// whichever way the desktop delivers them; the right button opens the popup
// menu and reports nothing.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);

    bool isActive() const { return FIcon.isVisible(); }
    void setActive(bool active) { FIcon.setVisible(active); }

    QString hint() const { return FIcon.toolTip(); }
    void setHint(const QString& hint) { FIcon.setToolTip(hint); }
    void setIcon(const QIcon& icon) { FIcon.setIcon(icon); }
    void setPopupMenu(QMenu* menu) { FIcon.setContextMenu(menu); }

    // Two presses this close together make a double click; the desktop's
    // double-click interval unless set.
    void setDoubleClickInterval(int milliseconds) { FDoubleClickInterval = milliseconds; }

    // False where the desktop has no notification area.
    static bool isAvailable();

    // Where the system's activation reports arrive.
    void activate(QSystemTrayIcon::ActivationReason reason);

signals:
    void click(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void dblClick();

private:
    bool withinDoubleClick(const QElapsedTimer& since) const;
    void reportClick(Qt::MouseButton button);

    QSystemTrayIcon FIcon;
    int FDoubleClickInterval;
    // The press that may begin a double click, and the double click already
    // reported, so that a desktop's late DoubleClick after two Triggers is
    // not reported again.
    QElapsedTimer FFirstPress;
    QElapsedTimer FDoubleClickReported;
};
