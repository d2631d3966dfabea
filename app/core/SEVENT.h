#pragma once

#include "DateTime.h"

#include <QString>

// One reminder event. Time carries the date of the day on which the event was
// loaded or last committed; LastFired is the Time value it last fired for.
struct SEVENT {
    TDateTime Time = 0.0;
    QString Desc;
    QString File;
    TDateTime LastFired = 0.0;
};

// The text the event list shows and sorts by: "hh:nn - description".
inline QString EventItemText(const SEVENT& event)
{
    return DateTime::FormatHourMinute(event.Time) + QStringLiteral(" - ") + event.Desc;
}
