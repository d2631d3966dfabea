#include "XEmbedTrayIcon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

XEmbedTrayIcon::XEmbedTrayIcon(const QIcon& icon, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    , FIcon(icon)
{
    setObjectName(QStringLiteral("QSystemTrayIconSys"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The size GNOME's tray draws icons at. A GTK tray takes the minimum
    // size for the size the icon asks for; others resize it as they like.
    setGeometry(0, 0, 22, 22);
    setMinimumSize(22, 22);
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    if (!translucent) {
        // Painted over the tray's own pixels, never over a fill of the widget's.
        setAutoFillBackground(false);
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

void XEmbedTrayIcon::setIcon(const QIcon& icon)
{
    FIcon = icon;
    update();
}

void XEmbedTrayIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Where the window is exposed the X server has drawn its parent's
        // background: taken before the first paint covers it.
        if (FTrayBackground.isNull() && screen())
            FTrayBackground = screen()->grabWindow(winId(), 0, 0, width(), height());
        painter.drawPixmap(0, 0, FTrayBackground);
    }
    FIcon.paint(&painter, rect());
}

void XEmbedTrayIcon::resizeEvent(QResizeEvent* event)
{
    FTrayBackground = QPixmap();
    QWidget::resizeEvent(event);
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
