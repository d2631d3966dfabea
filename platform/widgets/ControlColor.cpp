/*
 * Changes an edit control's background by writing one application palette colour into Base for all
 * three colour groups, so the shade does not vary with focus or state; other roles of the
 * control's palette stay untouched.
 */
#include "ControlColor.h"

#include <QApplication>
#include <QWidget>

void SetControlColor(QWidget& control, QPalette::ColorRole systemColor)
{
    const QColor color = QApplication::palette().color(QPalette::Active, systemColor);
    QPalette palette = control.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, color);
    control.setPalette(palette);
}

void SetControlEnabled(QWidget& control, bool enabled)
{
    control.setEnabled(enabled);
    SetControlColor(control, enabled ? QPalette::Base : QPalette::Button);
}
