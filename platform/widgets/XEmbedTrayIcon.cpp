#include "XEmbedTrayIcon.h"

#include <QMouseEvent>
#include <QPainter>

XEmbedTrayIcon::XEmbedTrayIcon(const QIcon& icon)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    , FIcon(icon)
{
    setObjectName(QStringLiteral("QSystemTrayIconSys"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The size GNOME's tray draws icons at. A GTK tray takes the minimum
    // size for the size the icon asks for; others resize it as they like.
    setGeometry(0, 0, 22, 22);
    setMinimumSize(22, 22);
}

void XEmbedTrayIcon::setIcon(const QIcon& icon)
{
    FIcon = icon;
    update();
}

void XEmbedTrayIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FIcon.paint(&painter, rect());
}

void XEmbedTrayIcon::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton: emit activated(QSystemTrayIcon::Trigger); break;
    case Qt::MiddleButton: emit activated(QSystemTrayIcon::MiddleClick); break;
    case Qt::RightButton: emit contextMenuRequested(event->globalPosition().toPoint()); break;
    default: break;
    }
}

void XEmbedTrayIcon::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit activated(QSystemTrayIcon::DoubleClick);
}
