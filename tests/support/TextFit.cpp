/*
 * Finds captions too big for the widgets showing them, by comparing font measurements with the
 * widgets' present geometry. ClippedTexts walks the widget tree, picks a rule by widget type and
 * hands each text with its needed and available size to Check, which adds to the one list passed
 * through the helpers. The window must already have its final size and font, since nothing here
 * lays it out.
 */
#include "TextFit.h"

#include "MaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>

namespace {

QString Describe(const QWidget& widget, const QString& text, QSize needed, QSize room)
{
    return QStringLiteral("%1: '%2' needs %3x%4, has %5x%6")
        .arg(widget.objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

void Check(QStringList& clipped, const QWidget& widget, const QString& text, QSize needed, QSize room)
{
    // One dimension too small is enough to report; an exact fit passes.
    if (needed.width() > room.width() || needed.height() > room.height())
        clipped << Describe(widget, text, needed, room);
}

// The widest line of text and the height of all its lines.
QSize TextSize(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    // Empty text still splits into one part, so it counts as one line high.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    return {width, metrics.height() * int(lines.size())};
}

void CheckLabel(QStringList& clipped, const QLabel& label)
{
    if (label.text().isEmpty() || !label.pixmap().isNull())
        return;
    const QRect room = label.contentsRect();
    if (label.wordWrap()) {
        // Wrapping adapts the text to the width, so both widths are 0 and only the height needed
        // at the present width is compared.
        Check(clipped, label, label.text(), {0, label.heightForWidth(label.width())}, {0, label.height()});
        return;
    }
    Check(clipped, label, label.text(), TextSize(label.fontMetrics(), label.text()), room.size());
}

void CheckComboBox(QStringList& clipped, QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    // initFrom fills in only what all widgets share; the edit field's rectangle can also depend on
    // this flag.
    option.editable = combo.isEditable();
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    for (int i = 0; i < combo.count(); ++i) {
        const QString item = combo.itemText(i);
        Check(clipped, combo, item, {combo.fontMetrics().horizontalAdvance(item), combo.fontMetrics().height()},
              field.size());
    }
}

} // namespace

QStringList ClippedTexts(QWidget& top)
{
    QStringList clipped;
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    // findChildren searches all levels but leaves out top itself.
    widgets.prepend(&top);
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            CheckLabel(clipped, *label);
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // The size hint's width includes the indicator beside the text; the height is taken
            // from the text's lines alone.
            Check(clipped, *box, box->text(),
                  {box->sizeHint().width(), TextSize(box->fontMetrics(), box->text()).height()}, box->size());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // A button's size hint never goes below 80 pixels; what must fit is its text.
            const QSize text = TextSize(button->fontMetrics(), button->text());
            // A 50x16 text therefore needs a 58x20 button.
            Check(clipped, *button, button->text(), text + QSize(8, 4), button->size());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            CheckComboBox(clipped, *combo);
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                Check(clipped, *tabs, tabs->tabText(i), TextSize(tabs->fontMetrics(), tabs->tabText(i)),
                      tabs->tabRect(i).size());
        } else if (auto* time = qobject_cast<MaskEdit*>(widget)) {
            const QSize text = TextSize(time->fontMetrics(), time->displayText());
            const QMargins margins = time->textMargins();
            // Only the width gets an allowance: with margins of 2 and 2, a 30-pixel text needs 40.
            Check(clipped, *time, time->displayText(), text + QSize(margins.left() + margins.right() + 6, 0),
                  time->size());
        }
    }
    return clipped;
}
