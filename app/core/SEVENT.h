#pragma once

#include "DateTime.h"

#include <QString>

// One reminder event, which fires once a day at the time of day of Time.
// The date in Time is the day on which the event was loaded or last
// committed; the schedule does not depend on it. LastFired is the day it last
// fired plus its time of day, 0 before it has fired.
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
