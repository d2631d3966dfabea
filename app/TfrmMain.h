#pragma once

#include "Reminders.h"

#include <QString>
#include <QWidget>

#include <memory>

class Clock;
class ClockShell;
class QCloseEvent;
class QComboBox;
class QMenu;

namespace Ui {
class TfrmMain;
}

// The main window: three pages that show the clock's settings and reminder
// events and write to them. Each control shows the clock and writes to it
// when its change takes effect: a setting at once, an event's fields when
// the editor is left or the settings are saved. The shell makes it when it
// is first needed, and hides it into the tray or shows it.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    TfrmMain(Clock& clock, ClockShell& shell, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Hiding into the tray, the exit, the about window.
    void AppEventsMinimize();
    void btnExitClick();
    void chkAlarmClick();
    // The quiet hours' fields, and the reminders' tick, enabled as the ticks they belong to are.
    void chkQuietClick();
    void btnAboutClick();
    void btnSayClick();

    // The reminder list and its editor.
    void lstEventsClick();
    void lstEventsEnter();
    void CommitEvent();
    void mnuAddClick();
    void mnuDelClick();
    void mnuPlayClick();
    void mnuEventsPopup();

    void chkAutostartClick();

    // The time typed for the bound event is no time of day. Whatever would
    // take it from the field (another item, the page, OK, minimising,
    // closing, «Выход») is refused: the field says so and keeps the focus,
    // with the window shown on the events page, and true is returned.
    bool RefuseInvalidEventTime();

    // The event the editor's fields are bound to, Reminders::NoId for none.
    Reminders::Id CurEvent() const { return FCurEvent; }
    int CurEventIndex() const { return FCurEventIndex; }

    QMenu* mnuEvents;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectHandlers();
    // The settings' controls: each shown from the clock, each writing its change back.
    void ShowSettings();
    void ConnectSettings();
    void ShowVoiceFailure();
    QComboBox* Slot(int number) const;
    // The reminder list follows the clock's events.
    void ConnectEvents();
    void PopupEventsMenu(const QPoint& position);
    bool EventTimeInvalid() const;
    // The editor's commit for a save that nobody can be asked about (the
    // session's end, a signal, the display gone): an invalid time is left
    // out, said on the standard error, and the rest is saved.
    void CommitEventForSave();
    void BindEditor(bool bound);

    // The form's controls; the tests reach them by their object names.
    const std::unique_ptr<Ui::TfrmMain> FUi;
    Clock& FClock;
    ClockShell& FShell;
    Reminders::Id FCurEvent = Reminders::NoId;
    int FCurEventIndex = -1;
};

// The main window once it has been made; null before and after.
extern TfrmMain* frmMain;
