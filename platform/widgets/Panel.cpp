#include "Panel.h"

#include <QPainter>

namespace {

// One pixel of bevel: light on the top and left edges of a raised one, dark
// on those of a lowered one, the other colour on the bottom and right.
QRect drawBevel(QPainter& painter, const QRect& rect, Panel::Bevel bevel, const QPalette& palette)
{
    if (bevel == Panel::None)
        return rect;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor& topLeft = bevel == Panel::Raised ? light : dark;
    const QColor& bottomRight = bevel == Panel::Raised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    return rect.adjusted(1, 1, -1, -1);
}

int bevelWidth(Panel::Bevel bevel)
{
    return bevel == Panel::None ? 0 : 1;
}

} // namespace

Panel::Panel(QWidget* parent)
    : QWidget(parent)
{
}

void Panel::setCaption(const QString& caption)
{
    FCaption = caption;
    // Painted by hand, the caption is read to a screen reader as a label's text is.
    setAccessibleName(caption);
    update();
}

void Panel::setBevelOuter(Bevel bevel)
{
    FBevelOuter = bevel;
    update();
}

void Panel::setBevelInner(Bevel bevel)
{
    FBevelInner = bevel;
    update();
}

QRect Panel::captionRect() const
{
    const int inset = bevelWidth(FBevelOuter) + bevelWidth(FBevelInner);
    return rect().adjusted(inset, inset, -inset, -inset);
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawBevel(painter, drawBevel(painter, rect(), FBevelOuter, palette()), FBevelInner, palette());
    if (FCaption.isEmpty())
        return;
    const QRect area = captionRect();
    painter.setClipRect(area);
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}
