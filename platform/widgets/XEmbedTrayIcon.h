#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

// The icon as a small window that an X11 notification area embeds (XEmbed).
// Qt's own tray icon would choose the status-notifier protocol whenever a
// watcher is on the bus, asking the bus synchronously; this one never does.
// Its window's name makes Qt's X11 backend draw it with the tray's visual,
// as it draws its own tray icons. Around the picture the tray shows through:
// in a visual with alpha the window is transparent there; in one without
// (tint2, a panel that does not composite) the window takes its parent's
// background and the picture is painted over what the tray drew there.
class XEmbedTrayIcon : public QWidget {
    Q_OBJECT

public:
    // translucent: the tray's visual has alpha. Without it the window's
    // background must be its parent's before it is docked.
    XEmbedTrayIcon(const QIcon& icon, bool translucent);

    void setIcon(const QIcon& icon);

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void contextMenuRequested(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QIcon FIcon;
    // What the tray drew behind the window, taken before it is painted over.
    QPixmap FTrayBackground;
};
