/*
 * Paints a label's text by hand with an offset copy behind it, and turns mouse and key events into
 * signals. The setters only store a value and schedule a repaint; paintEvent() reads them afresh.
 * Mouse clicks are decided across two handlers, which share FPressed.
 */
#include "ShadowLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

ShadowLabel::ShadowLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ShadowLabel::setShadowSize(int size)
{
    if (size == FShadowSize)
        return;
    FShadowSize = size;
    update();
}

QColor ShadowLabel::shadowColor() const
{
    // An invalid colour stands for "unset" and is looked up at each call, so the shadow follows
    // palette changes.
    return FShadowColor.isValid() ? FShadowColor : palette().color(QPalette::Light);
}

void ShadowLabel::setShadowColor(const QColor& color)
{
    FShadowColor = color;
    update();
}

void ShadowLabel::paintEvent(QPaintEvent* event)
{
    // Calls QFrame, not QLabel, which would draw the text a second time; the frame is still
    // painted.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    // Zero or a negative size draws no shadow.
    if (FShadowSize > 0) {
        painter.setPen(shadowColor());
        // Drawn first so that the text covers it. With size 2, an area at (4, 4) moves to (2, 2).
        painter.drawText(area.translated(-FShadowSize, -FShadowSize), flags, text());
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    painter.drawText(area, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void ShadowLabel::keyPressEvent(QKeyEvent* event)
{
    // A link reached with Tab opens with Enter or Space, as a button would.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keypad's Enter carries KeypadModifier, so it must be allowed beside no modifier.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            emit clicked();
            return;
        }
        break;
    default: break;
    }
    QLabel::keyPressEvent(event);
}

void ShadowLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void ShadowLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

void ShadowLabel::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left is held clears the flag, and so cancels the click.
    FPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ShadowLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release of the left button over the label.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, after the flag is reset and QLabel has handled the release.
    if (click)
        emit clicked();
}
