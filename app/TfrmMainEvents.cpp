// The reminder list on the second page and the three fields that edit the
// selected event.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "ControlColor.h"
#include "EventList.h"

void TfrmMain::BindEditor(bool bound)
{
    SetControlEnabled(*FUi->txtEvent, bound);
    SetControlEnabled(*FUi->txtDesc, bound);
    SetControlEnabled(*FUi->txtFile, bound);
}

// Fills the fields from the selected row without committing first, so edits to the former event
// must already have gone through CommitEvent. From here on FCurEvent is the event that the next
// commit writes to.
void TfrmMain::lstEventsClick()
{
    const int index = EventList::SelectedIndex(*FUi->lstEvents);
    if (index < 0) {
        BindEditor(false);
        return;
    }
    BindEditor(true);
    SEVENT* event = EventList::EventAt(*FUi->lstEvents, index);
    FUi->txtEvent->setText(DateTime::FormatHourMinute(event->Time));
    FUi->txtDesc->setText(event->Desc);
    FUi->txtFile->setText(event->File);
    FCurEvent = event;
    FCurEventIndex = index;
}

void TfrmMain::lstEventsEnter()
{
    CommitEvent();
}

void TfrmMain::CommitEvent()
{
    if (!FCurEvent)
        return;
    // The field holds hours and minutes, so "07:30" is parsed as "07:30:00" and placed on today's
    // date.
    FCurEvent->Time = DateTime::Date() + DateTime::StrToDateTime(FUi->txtEvent->text() + QStringLiteral(":00"));
    FCurEvent->Desc = FUi->txtDesc->text();
    FCurEvent->File = FUi->txtFile->text();
    EventList::SetText(*FUi->lstEvents, FCurEventIndex, EventItemText(*FCurEvent));
    // The new text can move the row in the sorted list, so the index is looked up again by the
    // event itself, which works even when two rows show the same text.
    FCurEventIndex = EventList::IndexOfEvent(*FUi->lstEvents, FCurEvent);
    EventList::Select(*FUi->lstEvents, FCurEventIndex);
}

void TfrmMain::mnuAddClick()
{
    // Pending edits are stored while FCurEvent is still the old event.
    CommitEvent();
    auto* event = new SEVENT;
    event->Time = DateTime::Date();
    event->Desc = QStringLiteral("(новое событие)");
    const QString text = EventItemText(*event);
    EventList::Add(*FUi->lstEvents, text, event);
    FCurEventIndex = EventList::IndexOfText(*FUi->lstEvents, text);
    EventList::Select(*FUi->lstEvents, FCurEventIndex);
    // Two new events share the text "00:00 - (новое событие)", so the event is read back from the
    // row found, which keeps pointer and index on the same row.
    FCurEvent = EventList::EventAt(*FUi->lstEvents, FCurEventIndex);
    lstEventsClick();
}

void TfrmMain::mnuDelClick()
{
    const int index = EventList::SelectedIndex(*FUi->lstEvents);
    if (index < 0)
        return;
    // Cleared before the row goes, so that a later CommitEvent cannot write through a pointer to a
    // deleted event.
    FCurEvent = nullptr;
    FCurEventIndex = -1;
    EventList::Delete(*FUi->lstEvents, index);
    EventList::Select(*FUi->lstEvents, -1);
    BindEditor(false);
}

void TfrmMain::mnuPlayClick()
{
    const int index = EventList::SelectedIndex(*FUi->lstEvents);
    if (index >= 0)
        Say(false, EventList::EventAt(*FUi->lstEvents, index)->File);
}

void TfrmMain::mnuEventsPopup()
{
    const bool selected = EventList::SelectedIndex(*FUi->lstEvents) >= 0;
    FUi->mnuPlay->setEnabled(selected);
    FUi->mnuDel->setEnabled(selected);
}
