#pragma once

#include "SEVENT.h"

#include <QString>
#include <utility>
#include <vector>

class QListWidget;

// The reminder list: a list box whose items each carry one SEVENT, owned
// through the list. New items go to their place in text order; an item's
// text can be replaced without moving it, so the list is not re-sorted then.
namespace EventList {

SEVENT* EventAt(const QListWidget& list, int index);

// Inserts an item before the first one whose text sorts after it.
int Add(QListWidget& list, const QString& text, SEVENT* event);
// Fills an empty list with items (text and event) in the order that adding
// them one by one gives, without comparing each with every other.
void AddAll(QListWidget& list, std::vector<std::pair<QString, SEVENT*>> items);

void SetText(QListWidget& list, int index, const QString& text);

int IndexOfEvent(const QListWidget& list, const SEVENT* event);
// The first item whose text equals text without regard to case, or -1.
int IndexOfText(const QListWidget& list, const QString& text);

// The selected item, -1 for none.
int SelectedIndex(const QListWidget& list);
// Selects the item (-1: none) without reporting a click.
void Select(QListWidget& list, int index);

// Frees the item's event and deletes the item.
void Delete(QListWidget& list, int index);
// Frees every event and clears the items' records; the items stay.
void FreeEvents(QListWidget& list);

} // namespace EventList
