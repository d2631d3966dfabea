#pragma once

#include "Reminders.h"
#include "TrayPresence.h"

#include <QString>
#include <QWidget>

#include <memory>

class Clock;
class QCloseEvent;
class QComboBox;
class QMenu;
class TrayIcon;

namespace Ui {
class TfrmMain;
}

// What a close request does with the main window: caNone keeps it open,
// caHide (the preset) lets the close go ahead, which ends the program.
enum TCloseAction { caNone, caHide };

// The main window: three pages that show the clock's settings and reminder
// events and write to them, the tray icon and its menu. Each control shows
// the clock and writes to it when its change takes effect: a setting at
// once, an event's fields when the editor is left or the settings are saved.
class TfrmMain : public QWidget {
    Q_OBJECT

    // First, so that the tray icon exists before anything refers to it.
    TrayPresence FTray;

public:
    // Starts the clock (Clock::Start) and shows it, in the window or in the tray as its settings say.
    explicit TfrmMain(Clock& clock, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up, tray and exit.
    void FormClose(TCloseAction& Action);
    void AppEventsMinimize();
    void mnuActivateClick();
    void TrayDblClick();
    void mnuExitClick();
    void btnExitClick();
    void chkAlarmClick();
    // The quiet hours' fields, and the reminders' tick, enabled as the ticks they belong to are.
    void chkQuietClick();
    void btnAboutClick();

    // Announcements.
    void btnSayClick();
    void TrayClick(Qt::MouseButton Button);

    // The reminder list and its editor.
    void lstEventsClick();
    void lstEventsEnter();
    void CommitEvent();
    void mnuAddClick();
    void mnuDelClick();
    void mnuPlayClick();
    void mnuEventsPopup();

    void chkAutostartClick();

    // The window is hidden into the tray (or, without a notification area,
    // minimised to the task bar in its place).
    bool TrayActive() const { return FTray.isActive(); }
    bool Exiting() const { return FExiting; }
    // The event the editor's fields are bound to, Reminders::NoId for none.
    Reminders::Id CurEvent() const { return FCurEvent; }
    int CurEventIndex() const { return FCurEventIndex; }

    TrayIcon* const Tray;
    QMenu* mnuPopup;
    QMenu* mnuEvents;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectHandlers();
    // The settings' controls: each shown from the clock, each writing its change back.
    void ConnectSettings();
    void ShowSettings();
    QComboBox* Slot(int number) const;
    // The reminder list follows the clock's events.
    void ConnectEvents();
    void PopupEventsMenu(const QPoint& position);
    // The time typed for the bound event is no time of day. Whatever would
    // take it from the field (another item, the page, OK, minimising,
    // closing, «Выход») is refused: the field says so and keeps the focus,
    // with the window shown on the events page, and true is returned.
    bool RefuseInvalidEventTime();
    bool EventTimeInvalid() const;
    // The editor's commit for a save that nobody can be asked about (the
    // session's end, a signal, the display gone): an invalid time is left
    // out, said on the standard error, and the rest is saved.
    void CommitEventForSave();
    // False when the save failed and the user chose to stay.
    bool SaveSettingsOnExit();
    void BindEditor(bool bound);
    // Where the window stands, and the "state" that the next start takes from it.
    void ShowWindow();
    void HideIntoTray();
    void RestoreFromTray();
    void RememberState();

    // The form's controls; the tests reach them by their object names.
    const std::unique_ptr<Ui::TfrmMain> FUi;
    Clock& FClock;
    bool FExiting = false;
    bool FClosing = false;
    Reminders::Id FCurEvent = Reminders::NoId;
    int FCurEventIndex = -1;
};

extern TfrmMain* frmMain;
