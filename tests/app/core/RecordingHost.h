#pragma once

#include "DateTime.h"
#include "SEVENT.h"
#include "Scheduler.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <ostream>

// Readable failure messages for texts and logs.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The clock as the scheduler sees it, writing every Say and popup into one
// log, in the order they happen, stamped with the clock. Counts how often
// the settings and the events are read.
class RecordingHost : public SchedulerHost {
public:
    SSettings settings;
    SQuiet quiet;
    std::deque<SEVENT> events; // list order; a deque keeps the records in place
    QStringList log;
    std::function<void(const QString&)> onPopup;
    mutable int reads = 0;

    const SSettings& Settings() const override { return Read(settings); }
    SQuiet Quiet() const override { return Read(quiet); }
    int EventCount() const override { return Read(int(events.size())); }
    SEVENT& EventAt(int index) override { return Read(events.at(size_t(index))); }

    void Say(bool alarm, const QString& prefix) override
    {
        log << Stamp() + QStringLiteral(" say%1 [%2]").arg(alarm ? QStringLiteral(" alarm") : QString(), prefix);
    }

    void ShowPopup(const QString& text) override
    {
        log << Stamp() + QStringLiteral(" popup [%1]").arg(text);
        if (onPopup)
            onPopup(text);
    }

    // "dd hh:nn:ss" of the current clock: the day of the month, then the time.
    static QString Stamp()
    {
        const TDateTime now = DateTime::Now();
        int year, month, day, hour, minute, second, msec;
        DateTime::DecodeDate(now, year, month, day);
        DateTime::DecodeTime(now, hour, minute, second, msec);
        return QStringLiteral("%1 %2:%3:%4")
            .arg(day, 2, 10, QLatin1Char('0'))
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg(minute, 2, 10, QLatin1Char('0'))
            .arg(second, 2, 10, QLatin1Char('0'));
    }

private:
    template <class T>
    T& Read(T& value) const
    {
        ++reads;
        return value;
    }
    int Read(int value) const
    {
        ++reads;
        return value;
    }
};
