#pragma once

#include "DateTime.h"
#include "SEVENT.h"

#include <QString>

// What the scheduler reads from and asks of the main window. The form
// implements it; tests implement it with a recording stand-in.
class SchedulerHost {
public:
    virtual ~SchedulerHost() = default;

    virtual bool AlarmChecked() const = 0;     // chkAlarm ticked
    virtual QString AlarmText() const = 0;     // text of txtAlarm, as typed ("07:00", " 7:00")
    virtual bool PopupsChecked() const = 0;    // chkPopups ticked
    virtual int IntervalItemIndex() const = 0; // item index of cboConstant, -1 for none

    // The event list in list order; read anew at every step of a search.
    virtual int EventCount() const = 0;
    virtual SEVENT* EventAt(int index) const = 0;

    // FLastAlarm and FLastMinute stay the form's fields: start-up sets them.
    virtual TDateTime LastAlarm() const = 0;
    virtual void SetLastAlarm(TDateTime value) = 0;
    virtual int LastMinute() const = 0;
    virtual void SetLastMinute(int value) = 0;

    // TfrmMain::Say: alarm file (with the flag), the prefix, then the slots.
    virtual void Say(bool alarm, const QString& prefix) = 0;
    // Opens a new reminder popup with the text; returns at once.
    virtual void ShowPopup(const QString& text) = 0;
};

// The decisions of the one-second clock tick: alarm, due reminder events and
// the fixed interval, turned into at most one Say per tick.
class Scheduler {
public:
    explicit Scheduler(SchedulerHost& host);

    // TfrmMain::TimerTimer's body.
    void Tick();

    // The first event due in the current minute that has not fired at its
    // present Time; marks it fired before returning it. nullptr when none.
    SEVENT* NextDueEvent();

    // Minute of day of the last interval announcement or alarm; 0 at first.
    int LastIntervalMinute() const { return FLastIntervalMinute; }

    static const QString AlarmPopupText;

private:
    bool AlarmRings(TDateTime now) const;
    QString GatherDueEvents();

    SchedulerHost& FHost;
    int FLastIntervalMinute = 0;
};
