#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

// The icon as a small window that an X11 notification area embeds (XEmbed).
// Qt's own tray icon would choose the status-notifier protocol whenever a
// watcher is on the bus, asking the bus synchronously; this one never does.
// Its window's name makes Qt's X11 backend draw it with the tray's visual
// and background, as it draws its own tray icons.
class XEmbedTrayIcon : public QWidget {
    Q_OBJECT

public:
    explicit XEmbedTrayIcon(const QIcon& icon);

    void setIcon(const QIcon& icon);

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void contextMenuRequested(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QIcon FIcon;
};
