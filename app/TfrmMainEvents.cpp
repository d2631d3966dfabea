// The reminder list on the second page, which shows the clock's events, and
// the three fields that edit the selected one: its edits reach the clock
// when the editor is left, an event is added, or the settings are saved.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "Application.h"
#include "Clock.h"
#include "ClockShell.h"
#include "ControlColor.h"
#include "EventList.h"

#include <QMenu>

#include <cstdio>

// Fills the list and shows the first event before any signal is connected, so lstEventsClick is
// called by hand. With no events the editor stays unbound.
void TfrmMain::ConnectEvents()
{
    EventList::Fill(*FUi->lstEvents, FClock.Events());
    if (FClock.Events().Count() > 0) {
        EventList::Select(*FUi->lstEvents, 0);
        lstEventsClick();
    }
    connect(&FClock, &Clock::eventAdded, this,
            [this](int index) { EventList::Insert(*FUi->lstEvents, index, EventItemText(FClock.Events().At(index))); });
    connect(&FClock, &Clock::eventChanged, this, [this](int index) {
        EventList::SetText(*FUi->lstEvents, index, EventItemText(FClock.Events().At(index)));
    });
    connect(&FClock, &Clock::eventRemoved, this, [this](int index) { EventList::Remove(*FUi->lstEvents, index); });
    // The clock keeps this callback, which captures the window; the destructor replaces it with an
    // empty one.
    FClock.SetEditorCommit([this] { CommitEventForSave(); });

    connect(FUi->lstEvents, &QListWidget::itemSelectionChanged, this,
            Application::guarded([this] { lstEventsClick(); }));
    FUi->lstEvents->installEventFilter(this);
    // A click into the list selects there before any handler of the focus.
    FUi->lstEvents->viewport()->installEventFilter(this);
    connect(FUi->ctrlPages, &QTabWidget::currentChanged, this, Application::guarded([this] { lstEventsEnter(); }));
    connect(FUi->lstEvents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { PopupEventsMenu(position); });
    connect(FUi->mnuAdd, &QAction::triggered, this, Application::guarded([this] { mnuAddClick(); }));
    connect(FUi->mnuPlay, &QAction::triggered, this, Application::guarded([this] { mnuPlayClick(); }));
    connect(FUi->mnuDel, &QAction::triggered, this, Application::guarded([this] { mnuDelClick(); }));
}

void TfrmMain::BindEditor(bool bound)
{
    SetControlEnabled(*FUi->txtEvent, bound);
    SetControlEnabled(*FUi->txtDesc, bound);
    SetControlEnabled(*FUi->txtFile, bound);
}

// Loads the selected event into the fields without writing back what they held; lstEventsEnter
// does that as the focus moves. With nothing selected the fields are only disabled: FCurEvent
// stays, so a later commit still reaches the event bound before.
void TfrmMain::lstEventsClick()
{
    const int index = EventList::SelectedIndex(*FUi->lstEvents);
    if (index < 0) {
        BindEditor(false);
        return;
    }
    BindEditor(true);
    const SEVENT& event = FClock.Events().At(index);
    FUi->txtEvent->setText(DateTime::FormatHourMinute(event.Time));
    FUi->txtDesc->setText(event.Desc);
    FUi->txtFile->setText(event.File);
    FCurEvent = FClock.Events().IdAt(index);
    FCurEventIndex = index;
}

void TfrmMain::lstEventsEnter()
{
    if (RefuseInvalidEventTime())
        return;
    CommitEvent();
}

bool TfrmMain::EventTimeInvalid() const
{
    // After a deletion no event is bound, so text left in the field cannot hold the window up.
    return FCurEvent != Reminders::NoId && !FUi->txtEvent->hasValidTime();
}

bool TfrmMain::RefuseInvalidEventTime()
{
    if (!EventTimeInvalid())
        return false;
    if (FShell.TrayActive() || isMinimized())
        FShell.RestoreFromTray();
    // Turning the page back can bring control here again through currentChanged and
    // lstEventsEnter; the page is current by then, so it turns no further.
    FUi->ctrlPages->setCurrentWidget(FUi->tsAdditional);
    // The fields may have been disabled by a lost selection, and a disabled field cannot take the
    // focus.
    BindEditor(true);
    FUi->txtEvent->refuseInvalidInput();
    return true;
}

void TfrmMain::CommitEventForSave()
{
    if (EventTimeInvalid()) {
        const SEVENT& event = FClock.Events().At(FClock.Events().IndexOf(FCurEvent));
        const QString kept = DateTime::FormatHourMinute(event.Time);
        std::fprintf(stderr, "horalia: «%s» is not a time of day: the event «%s» keeps its time %s\n",
                     qUtf8Printable(FUi->txtEvent->text()), qUtf8Printable(FUi->txtDesc->text()),
                     qUtf8Printable(kept));
        // Puts the stored time back so that the commit below passes a valid one. With 25:70 typed
        // over half past eight, the event keeps half past eight, while its new description and
        // file are still saved.
        FUi->txtEvent->setText(kept);
    }
    CommitEvent();
}

void TfrmMain::CommitEvent()
{
    if (FCurEvent == Reminders::NoId)
        return;
    FClock.CommitEvent(FCurEvent, FUi->txtEvent->text(), FUi->txtDesc->text(), FUi->txtFile->text());
    // The id outlasts a change of position, an index does not, so the index is looked up afresh.
    // Select is silent and leaves the fields as they are.
    FCurEventIndex = FClock.Events().IndexOf(FCurEvent);
    EventList::Select(*FUi->lstEvents, FCurEventIndex);
}

void TfrmMain::mnuAddClick()
{
    if (RefuseInvalidEventTime())
        return;
    // The old event's edits go first, as lstEventsClick overwrites the fields with the new
    // event's.
    CommitEvent();
    FCurEventIndex = FClock.AddEvent();
    EventList::Select(*FUi->lstEvents, FCurEventIndex);
    FCurEvent = FClock.Events().IdAt(FCurEventIndex);
    lstEventsClick();
}

void TfrmMain::mnuDelClick()
{
    const int index = EventList::SelectedIndex(*FUi->lstEvents);
    if (index < 0)
        return;
    // Unbound before the deletion, so that no commit can run for an event that is gone; edits
    // still in the fields are dropped with it.
    FCurEvent = Reminders::NoId;
    FCurEventIndex = -1;
    FClock.DeleteEvent(index);
    // Taking a row out can make a neighbour current, and silently here, so the selection is
    // cleared and the editor disabled by hand.
    EventList::Select(*FUi->lstEvents, -1);
    BindEditor(false);
}

void TfrmMain::mnuPlayClick()
{
    const int index = EventList::SelectedIndex(*FUi->lstEvents);
    if (index >= 0)
        FClock.Say(false, FClock.Events().At(index).File);
}

void TfrmMain::mnuEventsPopup()
{
    const bool selected = EventList::SelectedIndex(*FUi->lstEvents) >= 0;
    FUi->mnuPlay->setEnabled(selected);
    FUi->mnuDel->setEnabled(selected);
}
