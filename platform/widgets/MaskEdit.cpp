#include "MaskEdit.h"

#include "Application.h"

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
    QString masked = NormalizedTime(text);
    QLineEdit::setText(masked.replace(u' ', blankChar));
}

QString MaskEdit::NormalizedTime(const QString& text)
{
    static const QRegularExpression oneDigitHour(QStringLiteral("^ ?([0-9]) ?:([0-9]{2})$"));
    const QRegularExpressionMatch match = oneDigitHour.match(text);
    if (!match.hasMatch() || text.size() > 5)
        return text;
    return QLatin1Char('0') + match.captured(1) + QLatin1Char(':') + match.captured(2);
}

bool MaskEdit::IsTimeOfDay(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = time.match(NormalizedTime(text));
    return match.hasMatch() && match.captured(1).toInt() < 24 && match.captured(2).toInt() < 60;
}

QString MaskEdit::invalidInputMessage()
{
    return QStringLiteral("Неверное значение. Нажмите Escape, чтобы отменить изменения.");
}

void MaskEdit::focusInEvent(QFocusEvent* event)
{
    if (!isModified())
        FTextOnEntry = text();
    QLineEdit::focusInEvent(event);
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
        QTimer::singleShot(0, this, &MaskEdit::reportInvalidInput);
    } else if (NormalizedTime(text()) != text()) {
        // Kept as changed, so that Escape back in the field still abandons it.
        const QString entry = FTextOnEntry;
        setText(text());
        setModified(true);
        FTextOnEntry = entry;
    }
}

void MaskEdit::reportInvalidInput()
{
    Application::showException(invalidInputMessage());
    activateWindow();
    setFocus(Qt::OtherFocusReason);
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
