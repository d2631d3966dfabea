#pragma once

#include <QAccessible>
#include <QString>

// The piece of a text that a screen reader asks for around an offset: the
// character, the word or the sentence at, before or after it, or the whole
// line. Items are the runs between the boundaries where a word or sentence
// starts or ends, as Qt's own text interfaces count them, with the end of
// the text answered too (the last item), where Qt 6.4 loops for ever. A
// result outside the text is empty, with start and end -1.
namespace AccessibleTextItems {

struct Item {
    QString text;
    int start = -1;
    int end = -1;
};

Item At(const QString& text, int offset, QAccessible::TextBoundaryType boundary);
Item Before(const QString& text, int offset, QAccessible::TextBoundaryType boundary);
Item After(const QString& text, int offset, QAccessible::TextBoundaryType boundary);

} // namespace AccessibleTextItems
