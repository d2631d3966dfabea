/*
 * Keeps the rows of a list widget matched to the reminders by position, so that a row number
 * serves as the event's index. Removing and selecting rows blocks the list's signals, so a caller
 * that wants the effects of a new selection has to run its own handler.
 */
#include "EventList.h"

#include "Reminders.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace EventList {

namespace {

// The list was laid out for rows of 13 pixels: ten of them show at once.
constexpr int ItemHeight = 13;

QListWidgetItem* NewItem(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(0, ItemHeight));
    return item;
}

} // namespace

void Fill(QListWidget& list, const Reminders& events)
{
    list.clear();
    for (int index = 0; index < events.Count(); ++index)
        list.addItem(NewItem(EventItemText(events.At(index))));
}

void Insert(QListWidget& list, int index, const QString& text)
{
    list.insertItem(index, NewItem(text));
}

void SetText(QListWidget& list, int index, const QString& text)
{
    if (QListWidgetItem* item = list.item(index))
        item->setText(text);
}

void Remove(QListWidget& list, int index)
{
    const QSignalBlocker blocker(list);
    // takeItem hands the row over to the caller, so it is deleted here.
    delete list.takeItem(index);
}

int SelectedIndex(const QListWidget& list)
{
    // The selection is asked, not currentRow(): a row can be current without being selected.
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

void Select(QListWidget& list, int index)
{
    const QSignalBlocker blocker(list);
    if (index < 0) {
        list.clearSelection();
        list.setCurrentRow(-1);
    } else {
        list.setCurrentRow(index);
    }
}

} // namespace EventList
