#pragma once

#include <QString>

class QListWidget;
class Reminders;

// The reminder list box: one item per event, in the clock's list order, its
// text the event's (EventItemText).
namespace EventList {

void Fill(QListWidget& list, const Reminders& events);
void Insert(QListWidget& list, int index, const QString& text);
void SetText(QListWidget& list, int index, const QString& text);
// Without reporting a click.
void Remove(QListWidget& list, int index);

// The selected item, -1 for none.
int SelectedIndex(const QListWidget& list);
// Selects the item (-1: none) without reporting a click.
void Select(QListWidget& list, int index);

} // namespace EventList
