/*
 * Keeps reminder events in a vector, each paired with a number drawn from one rising counter. Add
 * and Reset place events by their text, while Replace and RemoveAt work by position. Positions
 * shift as the list changes, so a caller holding on to an event keeps its id and asks IndexOf
 * again.
 */
#include "Reminders.h"

#include <algorithm>

namespace {

bool SortsBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

int Reminders::IndexOf(Id id) const
{
    for (int index = 0; index < Count(); ++index)
        if (FEntries[size_t(index)].id == id)
            return index;
    return -1;
}

int Reminders::IndexOfText(const QString& text) const
{
    for (int index = 0; index < Count(); ++index)
        if (QString::compare(EventItemText(At(index)), text, Qt::CaseInsensitive) == 0)
            return index;
    return -1;
}

int Reminders::Add(const SEVENT& event)
{
    const QString text = EventItemText(event);
    int index = 0;
    // Scans from the front, as a binary search would need an order that Replace can break. Equal
    // texts are passed over, so the newcomer lands after them.
    while (index < Count() && !SortsBefore(text, EventItemText(At(index))))
        ++index;
    // Incremented before use, so the first id is 1 and NoId is not handed out.
    FEntries.insert(FEntries.begin() + index, Entry{++FLastId, event});
    return index;
}

void Reminders::Reset(const std::vector<SEVENT>& events)
{
    std::vector<std::pair<QString, SEVENT>> sorted;
    sorted.reserve(events.size());
    for (const SEVENT& event : events)
        sorted.emplace_back(EventItemText(event), event);
    // Stable: equal texts keep their order, as each new one goes after its equals.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return SortsBefore(a.first, b.first); });
    // FLastId runs on, so ids from before the reset are not found afterwards.
    FEntries.clear();
    FEntries.reserve(sorted.size());
    for (const auto& [text, event] : sorted)
        FEntries.push_back(Entry{++FLastId, event});
}

void Reminders::Replace(int index, const SEVENT& event)
{
    // The id stays. An index out of range throws, a negative one too, since the cast makes it
    // huge.
    FEntries.at(size_t(index)).event = event;
}

void Reminders::RemoveAt(int index)
{
    // Unchecked, unlike at(): index must be from 0 to Count() - 1.
    FEntries.erase(FEntries.begin() + index);
}

std::vector<SEVENT> Reminders::Events() const
{
    std::vector<SEVENT> events;
    events.reserve(FEntries.size());
    for (const Entry& entry : FEntries)
        events.push_back(entry.event);
    return events;
}
