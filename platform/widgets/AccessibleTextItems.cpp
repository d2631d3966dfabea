/*
 * Finds the piece of a text around an offset and returns it with its start and end. At() does the
 * searching with Qt's boundary finder. Before() and After() first ask it for the item at the
 * offset, then ask again for a position just outside that item. No state is kept between calls.
 */
#include "AccessibleTextItems.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace AccessibleTextItems {

namespace {

std::optional<QTextBoundaryFinder::BoundaryType> FinderType(QAccessible::TextBoundaryType boundary)
{
    switch (boundary) {
    case QAccessible::CharBoundary: return QTextBoundaryFinder::Grapheme;
    case QAccessible::WordBoundary: return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary: return QTextBoundaryFinder::Sentence;
    default: return std::nullopt; // a line edit's paragraph and line are its whole text
    }
}

Item Piece(const QString& text, qsizetype start, qsizetype end)
{
    return {text.mid(start, end - start), int(start), int(end)};
}

bool EndsOrStartsItem(const QTextBoundaryFinder& finder)
{
    return finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
}

} // namespace

Item At(const QString& text, int offset, QAccessible::TextBoundaryType boundary)
{
    const qsizetype length = text.size();
    if (offset < 0 || offset > length)
        return {};
    const std::optional<QTextBoundaryFinder::BoundaryType> type = FinderType(boundary);
    if (!type)
        return Piece(text, 0, length);
    // Past this line the text has at least one character, so length - 1 below is a valid position.
    if (offset == length && (boundary == QAccessible::CharBoundary || length == 0))
        return Piece(text, length, length);

    QTextBoundaryFinder finder(*type, text);
    if (boundary == QAccessible::CharBoundary) {
        finder.setPosition(offset);
        // An offset inside a character made of several code units goes back to that character's
        // start.
        const qsizetype start = finder.isAtBoundary() ? offset : finder.toPreviousBoundary();
        finder.setPosition(start);
        return Piece(text, start, finder.toNextBoundary());
    }
    // At the end of the text, the item that ends there.
    const qsizetype at = offset == length ? length - 1 : offset;
    finder.setPosition(at);
    qsizetype start = at;
    // The gaps between words are items too. In "ab cd", offset 1 goes back to 0 and on to 2,
    // giving "ab"; offset 2 is already a boundary and gives the space, 2 to 3.
    while (start > 0 && !(finder.isAtBoundary() && EndsOrStartsItem(finder)))
        start = finder.toPreviousBoundary();
    start = qMax<qsizetype>(start, 0);
    finder.setPosition(start);
    qsizetype end = finder.toNextBoundary();
    while (end != -1 && end < length && !EndsOrStartsItem(finder))
        end = finder.toNextBoundary();
    return Piece(text, start, end == -1 ? length : end);
}

Item Before(const QString& text, int offset, QAccessible::TextBoundaryType boundary)
{
    const Item current = At(text, offset, boundary);
    // Start -1 means the offset was outside the text; start 0 means nothing comes before, answered
    // with an empty item at 0.
    if (current.start <= 0 || !FinderType(boundary))
        return current.start < 0 ? Item{} : Piece(text, 0, 0);
    return At(text, current.start - 1, boundary);
}

Item After(const QString& text, int offset, QAccessible::TextBoundaryType boundary)
{
    const Item current = At(text, offset, boundary);
    const int length = int(text.size());
    if (current.start < 0)
        return {};
    if (current.end >= length || !FinderType(boundary))
        return Piece(text, length, length);
    // The end is exclusive, so it is already the next item's first position.
    return At(text, current.end, boundary);
}

} // namespace AccessibleTextItems
