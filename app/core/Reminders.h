#pragma once

#include "SEVENT.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// The reminder events in list order, each with an identity that stays with
// it while the list changes around it. An added event goes before the first
// one whose text (EventItemText) sorts after its own; a replaced one keeps
// its place, so the list is in text order only until an edit changes an
// event's time or description.
class Reminders {
public:
    using Id = quint64;
    static constexpr Id NoId = 0;

    int Count() const { return int(FEntries.size()); }
    const SEVENT& At(int index) const { return FEntries.at(size_t(index)).event; }
    SEVENT& At(int index) { return FEntries.at(size_t(index)).event; }
    Id IdAt(int index) const { return FEntries.at(size_t(index)).id; }
    // -1 for an event that is no longer in the list.
    int IndexOf(Id id) const;
    // The first event whose text equals text without regard to case, or -1.
    int IndexOfText(const QString& text) const;

    // Returns the index it went to.
    int Add(const SEVENT& event);
    // The list becomes these events in the order that adding them one by one
    // gives, without comparing each with every other.
    void Reset(const std::vector<SEVENT>& events);
    void Replace(int index, const SEVENT& event);
    void RemoveAt(int index);

    std::vector<SEVENT> Events() const;

private:
    struct Entry {
        Id id;
        SEVENT event;
    };

    Id FLastId = NoId;
    std::vector<Entry> FEntries;
};
