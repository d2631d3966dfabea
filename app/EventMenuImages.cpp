/*
 * Draws the menu icons in code. Each function gives Paint a lambda with its shapes, and Paint
 * supplies the canvas and painter and wraps the result in a QIcon.
 */
#include "EventMenuImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int Size = 16;

template <typename Draw>
QIcon Paint(Draw draw)
{
    QPixmap pixmap(Size, Size);
    // A new pixmap's content is undefined, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon BlankPageImage()
{
    return Paint([](QPainter& painter) {
        // A sheet with its top right corner folded over.
        QPainterPath sheet;
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(9.5, 1.5);
        sheet.lineTo(13.5, 5.5);
        sheet.lineTo(13.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawPath(sheet);
        // Drawn after the sheet, whose white fill would otherwise cover the fold.
        painter.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 5.5), QPointF(13.5, 5.5)}));
    });
}

QIcon PlayImage()
{
    return Paint([](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 96, 0), 1));
        painter.setBrush(QColor(0, 176, 0));
        // The left edge at 4.5 with a pen 1 wide covers exactly the pixel column from 4 to 5.
        painter.drawPolygon(QPolygonF({QPointF(4.5, 2.5), QPointF(13.5, 8), QPointF(4.5, 13.5)}));
    });
}

QIcon CrossImage()
{
    return Paint([](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The round caps add 1.25 around each end, so the strokes span 2.75 to 13.25.
        painter.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}
