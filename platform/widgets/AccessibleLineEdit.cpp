/*
 * Answers a screen reader's questions about a QLineEdit, and its requests to edit, from the live
 * widget, keeping no copy of the text. Counts, ranges, rectangles and text items all start from
 * shownText(), so their offsets agree with each other and with the edit's caret positions.
 * AccessibleTextItems finds the characters, words or other units around an offset. Changes go
 * through QLineEdit's own methods, with ranges given as start and exclusive end turned into start
 * and length.
 */
#include "AccessibleLineEdit.h"

#include "AccessibleTextItems.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace {

QString Answer(const AccessibleTextItems::Item& item, int* startOffset, int* endOffset)
{
    *startOffset = item.start;
    *endOffset = item.end;
    return item.text;
}

} // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

QAccessibleInterface* AccessibleLineEdit::Factory(const QString& className, QObject* object)
{
    // A spin box reads its own edit: Qt gives that one no interface.
    auto* edit = qobject_cast<QLineEdit*>(object);
    // Qt asks with the object's class name first and then with those of its base classes, so a
    // subclass of QLineEdit is caught when its turn comes as "QLineEdit". Null lets Qt go on to
    // its other factories.
    if (className != QLatin1String("QLineEdit") || !edit || edit->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    // Qt registers the returned interface and deletes it.
    return new AccessibleLineEdit(edit);
}

QLineEdit* AccessibleLineEdit::lineEdit() const
{
    // The cast holds because the constructor takes nothing but a QLineEdit.
    return static_cast<QLineEdit*>(widget());
}

void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType type)
{
    // The caller turns the void pointer straight into the interface type, so it must point at that
    // base's own part of the object; a plain "this" would point at another base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleLineEdit::shownText() const
{
    const QLineEdit* edit = lineEdit();
    if (edit->echoMode() != QLineEdit::Normal)
        return QString();
    QString shown = edit->displayText();
    // The mask's blank character, after its ";".
    const QString mask = edit->inputMask();
    const qsizetype separator = mask.lastIndexOf(QLatin1Char(';'));
    // With the mask "00:00;_" the separator is at 5 and the blank at 6, so "12:3_" becomes "12:3
    // ". One character replaces one, which keeps every offset valid.
    if (separator >= 0 && separator + 1 < mask.size())
        shown.replace(mask.at(separator + 1), QLatin1Char(' '));
    return shown;
}

int AccessibleLineEdit::resolved(int offset) const
{
    return offset == -2 ? cursorPosition() : offset;
}

QString AccessibleLineEdit::text(QAccessible::Text type) const
{
    QString text;
    if (type == QAccessible::Value)
        text = shownText();
    if (text.isEmpty())
        text = QAccessibleWidget::text(type);
    // The placeholder describes the edit only when the base class has no description to give.
    if (text.isEmpty() && type == QAccessible::Description)
        text = lineEdit()->placeholderText();
    return text;
}

void AccessibleLineEdit::setText(QAccessible::Text type, const QString& text)
{
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    // validate() takes its arguments by reference and may correct them, so it works on a copy, and
    // the corrected value is the one set.
    QString value = text;
    int position = 0;
    // QLineEdit::setText() does not refuse a text that fails the validator, so the check is made
    // here. An intermediate value is refused too: with a range of 10 to 99, "5" leaves the edit as
    // it was.
    if (const QValidator* validator = lineEdit()->validator();
        validator && validator->validate(value, position) != QValidator::Acceptable)
        return;
    lineEdit()->setText(value);
}

QAccessible::State AccessibleLineEdit::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (lineEdit()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    // These are the modes in which shownText() is empty; the flag tells a hidden text from a
    // missing one.
    if (lineEdit()->echoMode() != QLineEdit::Normal)
        state.passwordEdit = true;
    state.selectableText = true;
    return state;
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, so index 0 is the only valid one. Three characters
    // selected from 2 give 2 and 5.
    if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
        return;
    *startOffset = lineEdit()->selectionStart();
    *endOffset = *startOffset + lineEdit()->selectionLength();
}

int AccessibleLineEdit::selectionCount() const
{
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

void AccessibleLineEdit::addSelection(int startOffset, int endOffset)
{
    // Replaces the present selection, as the edit cannot hold a second.
    setSelection(0, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // Reversed offsets give a negative length, which QLineEdit selects leftwards: 5 and 2 select
    // the three characters before 5 and leave the caret at 2.
    if (selectionIndex == 0)
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::cursorPosition() const
{
    return lineEdit()->cursorPosition();
}

void AccessibleLineEdit::setCursorPosition(int position)
{
    lineEdit()->setCursorPosition(position);
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    // An end of -1 means the end of the text: for "12:30", both 3 to -1 and 3 to 99 give "30".
    if (endOffset == -1 || endOffset > shown.size())
        endOffset = int(shown.size());
    if (startOffset < 0 || startOffset > endOffset)
        return QString();
    return shown.mid(startOffset, endOffset - startOffset);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const
{
    return Answer(AccessibleTextItems::Before(shownText(), resolved(offset), boundaryType), startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    return Answer(AccessibleTextItems::After(shownText(), resolved(offset), boundaryType), startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    return Answer(AccessibleTextItems::At(shownText(), resolved(offset), boundaryType), startOffset, endOffset);
}

int AccessibleLineEdit::characterCount() const
{
    return int(shownText().size());
}

// Measured from the caret, which the edit places with its margins and its
// scrolling of a text longer than the box.
QRect AccessibleLineEdit::characterRect(int offset) const
{
    const QString shown = shownText();
    // The position after the last character is a caret position but has no character, hence no
    // rectangle.
    if (offset < 0 || offset >= shown.size())
        return QRect();
    const QLineEdit* edit = lineEdit();
    const QFontMetrics metrics(edit->font());
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // With the caret at x 40 and position 3, and characters 7 wide, offset 5 lies at 40 + 35 - 21
    // = 54.
    const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset))
                  - metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
    const QRect rect(x, caret.y(), metrics.horizontalAdvance(shown.mid(offset, 1)), caret.height());
    return QRect(edit->mapToGlobal(rect.topLeft()), rect.size());
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const
{
    // Takes screen coordinates, the same kind that characterRect() returns.
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int)
{
    // The edit scrolls to keep its caret in view, so moving the caret is what brings the text into
    // sight. This also drops a selection.
    lineEdit()->setCursorPosition(startIndex);
}

// One run without attributes over the whole text: Qt 6.4's runs are empty,
// and Orca, which reads a text by its runs, then leaves out the last character.
QString AccessibleLineEdit::attributes(int offset, int* startOffset, int* endOffset) const
{
    const int count = characterCount();
    // The offset just after the last character is accepted, since the caret can stand there: for
    // "12:30", 5 gives the run 0 to 5, and 6 gives -1 for both ends.
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    *startOffset = 0;
    *endOffset = count;
    return QString();
}

// Through the edit's own editing, so that a mask and a validator hold.
void AccessibleLineEdit::deleteText(int startOffset, int endOffset)
{
    // Without a selection del() would remove the character after the caret, so an empty range must
    // stop here.
    if (endOffset <= startOffset)
        return;
    lineEdit()->setSelection(startOffset, endOffset - startOffset);
    lineEdit()->del();
}

void AccessibleLineEdit::insertText(int offset, const QString& text)
{
    // Moving the caret also clears the selection, which insert() would otherwise overwrite.
    lineEdit()->setCursorPosition(offset);
    lineEdit()->insert(text);
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text)
{
    lineEdit()->setSelection(startOffset, endOffset - startOffset);
    // insert() replaces the selection in one edit, so a validator judges the result and not the
    // text with a gap. An empty range only moves the caret, which makes this a plain insertion.
    lineEdit()->insert(text);
}
