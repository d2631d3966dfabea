// The reminder list on the second page and the three fields that edit the
// selected event.
#include "TfrmMain.h"

#include "ControlColor.h"
#include "EventList.h"

void TfrmMain::BindEditor(bool bound)
{
    const QPalette::ColorRole color = bound ? QPalette::Base : QPalette::Button;
    txtEvent->setEnabled(bound);
    SetControlColor(*txtEvent, color);
    txtDesc->setEnabled(bound);
    SetControlColor(*txtDesc, color);
    txtFile->setEnabled(bound);
    txtFile->setColor(color);
}

void TfrmMain::lstEventsClick()
{
    const int index = EventList::SelectedIndex(*lstEvents);
    if (index < 0) {
        BindEditor(false);
        return;
    }
    BindEditor(true);
    SEVENT* event = EventList::EventAt(*lstEvents, index);
    txtEvent->setText(DateTime::FormatHourMinute(event->Time));
    txtDesc->setText(event->Desc);
    txtFile->setText(event->File);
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
    FCurEvent->Time = DateTime::Date() + DateTime::StrToDateTime(txtEvent->text() + QStringLiteral(":00"));
    FCurEvent->Desc = txtDesc->text();
    FCurEvent->File = txtFile->text();
    EventList::SetText(*lstEvents, FCurEventIndex, EventItemText(*FCurEvent));
    FCurEventIndex = EventList::IndexOfEvent(*lstEvents, FCurEvent);
    EventList::Select(*lstEvents, FCurEventIndex);
}

void TfrmMain::mnuAddClick()
{
    CommitEvent();
    auto* event = new SEVENT;
    event->Time = DateTime::Date();
    event->Desc = QStringLiteral("(новое событие)");
    const QString text = EventItemText(*event);
    EventList::Add(*lstEvents, text, event);
    FCurEventIndex = EventList::IndexOfText(*lstEvents, text);
    EventList::Select(*lstEvents, FCurEventIndex);
    FCurEvent = EventList::EventAt(*lstEvents, FCurEventIndex);
    lstEventsClick();
}

void TfrmMain::mnuDelClick()
{
    const int index = EventList::SelectedIndex(*lstEvents);
    if (index < 0)
        return;
    FCurEvent = nullptr;
    FCurEventIndex = -1;
    EventList::Delete(*lstEvents, index);
    EventList::Select(*lstEvents, -1);
    BindEditor(false);
}

void TfrmMain::mnuPlayClick()
{
    const int index = EventList::SelectedIndex(*lstEvents);
    if (index >= 0)
        Say(false, EventList::EventAt(*lstEvents, index)->File);
}

void TfrmMain::mnuEventsPopup()
{
    const bool selected = EventList::SelectedIndex(*lstEvents) >= 0;
    mnuPlay->setEnabled(selected);
    mnuDel->setEnabled(selected);
}
