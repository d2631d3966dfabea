#pragma once

#include "DateTime.h"
#include "EventList.h"
#include "SEVENT.h"
#include "Scheduler.h"
#include "TrayPresence.h"
#include "WallClockTimer.h"

#include <QString>
#include <QWidget>

#include <memory>

class CPlayer;
class QCloseEvent;
class QComboBox;
class QMenu;
class TMemIniFile;
class TrayIcon;

namespace Ui {
class TfrmMain;
}

// What a close request does with the main window: caNone keeps it open,
// caHide (the preset) lets the close go ahead, which ends the program.
enum TCloseAction { caNone, caHide };

// The main window: three pages of settings, the tray icon and its menu.
// Its constructor is the whole start-up of the program; the controls are
// the live settings.
class TfrmMain : public QWidget, private SchedulerHost {
    Q_OBJECT

    // First, so that the tray icon exists before anything refers to it.
    TrayPresence FTray;

public:
    // programFolder becomes the current directory: "horalia.ini" and the
    // voice library are found there. The program passes the executable's folder.
    explicit TfrmMain(const QString& programFolder = ExecutableFolder(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    static QString ExecutableFolder();

    // Start-up, tray and exit.
    void FormClose(TCloseAction& Action);
    void AppEventsMinimize();
    void mnuActivateClick();
    void TrayDblClick();
    void mnuExitClick();
    void btnExitClick();
    void chkAlarmClick();
    void btnAboutClick();

    // The clock's wake-up: acts on what is due now and sleeps until the next
    // instant something can be, waking a second before a minute that speaks
    // to make its sound ready. Timer also wakes it when the clock is stepped,
    // the machine resumes, the zone or a setting changes.
    void TimerTimer();
    int IntervalMinutes() const;

    // Announcements.
    void Say(bool alarm, const QString& prefix) override;
    // The slots' words for the moment, as a playlist.
    QString SpokenPart(TDateTime moment) const;
    void AddSlotToken(const QComboBox& slot, QStringList& tokens) const;
    void btnSayClick();
    void TrayClick(Qt::MouseButton Button);

    // The settings file. LoadSettings yields the "state" value.
    int LoadSettings();
    void SaveSettings();
    void LoadEvents(const TMemIniFile& ini);
    void SaveEvents(TMemIniFile& ini);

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
    SEVENT* CurEvent() const { return FCurEvent; }
    int CurEventIndex() const { return FCurEventIndex; }
    const QString& SettingsPath() const { return FSettingsPath; }
    // The event list in list order.
    int EventCount() const override;
    SEVENT* EventAt(int index) const override;

    TrayIcon* const Tray;
    WallClockTimer* const Timer;
    QMenu* mnuPopup;
    QMenu* mnuEvents;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectHandlers();
    void PopupEventsMenu(const QPoint& position);
    // The tray icon's tooltip: the clock's name and, while the alarm is on, its time.
    void UpdateTrayHint();
    // False when the save failed and the user chose to stay.
    bool SaveSettingsOnExit();
    void BindEditor(bool bound);
    QComboBox* Slot(int number) const;
    // What Say plays for the moment: the alarm's file, the prefix, the slots.
    QString Playlist(bool alarm, const QString& prefix, TDateTime moment) const;

    // What the scheduler reads and asks of the window.
    bool AlarmChecked() const override;
    QString AlarmText() const override;
    bool PopupsChecked() const override;
    int IntervalItemIndex() const override;
    void ShowPopup(const QString& text) override;

    // The form's controls; the tests reach them by their object names.
    const std::unique_ptr<Ui::TfrmMain> FUi;
    bool FExiting = false;
    bool FClosing = false;
    std::unique_ptr<CPlayer> FPlayer;
    SEVENT* FCurEvent = nullptr;
    int FCurEventIndex = -1;
    QString FSettingsPath;
    Scheduler FScheduler;
};

extern TfrmMain* frmMain;
