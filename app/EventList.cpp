/*
 * Keeps the reminders in text order without regard to case, each item holding its SEVENT pointer
 * as an integer in its user data. Add and AddAll share one comparison, so both ways of filling
 * give the same rows. Deleting an item does not free its event, which is why Delete and FreeEvents
 * do so themselves.
 */
#include "EventList.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace EventList {

namespace {

constexpr int EventRole = Qt::UserRole;
// The list was laid out for rows of 13 pixels: ten of them show at once.
constexpr int ItemHeight = 13;

void SetEvent(QListWidgetItem& item, SEVENT* event)
{
    item.setData(EventRole, QVariant::fromValue(reinterpret_cast<quintptr>(event)));
}

QListWidgetItem* NewItem(const QString& text, SEVENT* event)
{
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(0, ItemHeight));
    SetEvent(*item, event);
    return item;
}

bool SortsBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

SEVENT* EventAt(const QListWidget& list, int index)
{
    const QListWidgetItem* item = list.item(index);
    // A row out of range gives null, as does an item whose record FreeEvents has cleared.
    return item ? reinterpret_cast<SEVENT*>(item->data(EventRole).value<quintptr>()) : nullptr;
}

int Add(QListWidget& list, const QString& text, SEVENT* event)
{
    int row = 0;
    // Passes equal texts too: "Tea" added to "Bread", "tea", "Water" lands in row 2, after "tea".
    while (row < list.count() && !SortsBefore(text, list.item(row)->text()))
        ++row;
    list.insertItem(row, NewItem(text, event));
    return row;
}

void AddAll(QListWidget& list, std::vector<std::pair<QString, SEVENT*>> items)
{
    // Stable: equal texts keep their order, as each new one goes after its equals.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return SortsBefore(a.first, b.first); });
    for (const auto& [text, event] : items)
        list.addItem(NewItem(text, event));
}

void SetText(QListWidget& list, int index, const QString& text)
{
    if (QListWidgetItem* item = list.item(index))
        item->setText(text);
}

int IndexOfEvent(const QListWidget& list, const SEVENT* event)
{
    for (int row = 0; row < list.count(); ++row)
        if (EventAt(list, row) == event)
            return row;
    return -1;
}

int IndexOfText(const QListWidget& list, const QString& text)
{
    for (int row = 0; row < list.count(); ++row)
        if (QString::compare(list.item(row)->text(), text, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

int SelectedIndex(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

void Select(QListWidget& list, int index)
{
    // Blocks the list's own signals, such as itemSelectionChanged; its model still sends its own.
    const QSignalBlocker blocker(list);
    if (index < 0) {
        list.clearSelection();
        // Clearing the selection leaves the current row in place, so that is reset separately.
        list.setCurrentRow(-1);
    } else {
        list.setCurrentRow(index);
    }
}

void Delete(QListWidget& list, int index)
{
    // The event goes first, while the item holding its pointer still exists. takeItem then hands
    // the item over to be deleted here.
    delete EventAt(list, index);
    const QSignalBlocker blocker(list);
    delete list.takeItem(index);
}

void FreeEvents(QListWidget& list)
{
    for (int row = 0; row < list.count(); ++row) {
        delete EventAt(list, row);
        // With the pointer nulled, a second call deletes only null, which does nothing.
        SetEvent(*list.item(row), nullptr);
    }
}

} // namespace EventList
