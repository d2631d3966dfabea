#include "MaskEdit.h"

#include "Application.h"
#include "TimeMask.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Qt's mask letters: 0 = optional digit, 9 = required digit.
const QString qtMask = QStringLiteral("09:99;_");
const QChar blankChar = u'_';

} // namespace

MaskEdit::MaskEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(qtMask);
}

QString MaskEdit::text() const
{
    return displayText().replace(blankChar, u' ');
}

void MaskEdit::setText(const QString& text)
{
    // The mask reads a blank as an unfilled position only in its own spelling.
    QString masked = TimeMask::Normalized(text);
    QLineEdit::setText(masked.replace(u' ', blankChar));
}

bool MaskEdit::hasValidTime() const
{
    return TimeMask::IsTimeOfDay(text());
}

QString MaskEdit::invalidInputMessage()
{
    return QStringLiteral("Неверное значение. Нажмите Escape, чтобы отменить изменения.");
}

void MaskEdit::focusInEvent(QFocusEvent* event)
{
    if (!isModified())
        FTextOnEntry = text();
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // Reached by a key, the edit puts the caret on the first position. Done
    // within the focus change, that move reaches a screen reader before the
    // focus does, and Orca then says nothing of the field: so it is done
    // once the focus has been told.
    QFocusEvent withoutCaretMove(QEvent::FocusIn, Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&withoutCaretMove);
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            setCursorPosition(0);
    });
}

void MaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move to another control of the window leaves the field; the
    // window losing activation (a message box, another program) does not.
    const bool leavesField = event->reason() != Qt::ActiveWindowFocusReason
        && event->reason() != Qt::PopupFocusReason;
    if (!leavesField || !isModified())
        return;
    if (!hasValidTime()) {
        // The focus change is still under way; take the focus back after it.
        refuseInvalidInput();
    } else if (TimeMask::Normalized(text()) != text()) {
        // Kept as changed, so that Escape back in the field still abandons it.
        const QString entry = FTextOnEntry;
        setText(text());
        setModified(true);
        FTextOnEntry = entry;
    }
}

void MaskEdit::refuseInvalidInput()
{
    if (FReportPending)
        return;
    FReportPending = true;
    QTimer::singleShot(0, this, &MaskEdit::reportInvalidInput);
}

void MaskEdit::reportInvalidInput()
{
    Application::showException(invalidInputMessage());
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    FReportPending = false;
}

void MaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isModified()) {
        setText(FTextOnEntry);
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !hasSelectedText()) {
        // A blank typed into a position leaves it unfilled, as the leading
        // blank of a one-digit hour must be typed.
        if (displayText().at(qMin(cursorPosition(), 4)) == u':')
            cursorForward(false);
        if (cursorPosition() < maxLength()) {
            del();
            cursorForward(false);
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}
