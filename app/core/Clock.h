#pragma once

#include "InstanceCommand.h"
#include "Reminders.h"
#include "SSettings.h"
#include "Scheduler.h"
#include "ThreadWakeUp.h"
#include "WallClockTimer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class CPlayer;

// The talking clock without its windows: its settings and reminder events
// and their file, the scheduler that reads them, the player, the autostart
// entry, and the commands that the tray, the windows and the command line
// give. The windows show it and write to it; it tells who listens what has
// changed.
class Clock : public QObject, private SchedulerHost {
    Q_OBJECT

public:
    // programFolder becomes the current directory: the voice library and the
    // sounds' relative paths resolve there, and the settings file lives where
    // SettingsLocation puts it for that folder. The program passes the
    // executable's folder.
    explicit Clock(const QString& programFolder = ExecutableFolder());
    ~Clock() override;

    static QString ExecutableFolder();

    // The start-up: the autostart entry read (and written anew for this
    // executable when it is on), the settings file read, the scheduler
    // started (nothing in the current minute is acted on).
    void Start();
    // The last step of the start-up, once the clock shows itself: the
    // welcome file played.
    void PlayWelcome();

    // ---- Settings ----

    const SSettings& Settings() const override { return FSettings; }
    // A change acts at once (the scheduler looks at the current minute
    // again) and is signalled; setting the value a setting has does nothing.
    template <class T>
    void Set(T SSettings::*setting, const T& value)
    {
        if (FSettings.*setting == value)
            return;
        FSettings.*setting = value;
        SettingsEdited();
    }
    void SetSlot(int number, int itemIndex);
    // «Без звука»: ticked, it also silences what is playing.
    void SetMute(bool on);
    // Minutes of the interval set, 0 for none.
    int IntervalMinutes() const;
    // The tray icon's tooltip: the clock's name and, while an alarm that can
    // ring is on, its time; while muted, that it is.
    QString TrayHint() const;

    // The log-on start entry is on.
    bool Autostart() const { return FAutostart; }
    // Writes the entry for this executable, or removes it. A write that
    // fails is signalled (autostartFailed), and the setting is off again.
    void SetAutostart(bool on);
    // What the start-up could not use, for the user to be told, in Russian:
    // a settings place that another user can reach into, an autostart entry
    // that is no file.
    const QStringList& StartNotices() const { return FStartNotices; }

    // ---- The settings file ----

    const QString& SettingsPath() const { return FSettingsPath; }
    // Reads the settings and the events (at a first start the starting
    // settings); yields "state". Once, at start-up, before a window shows them.
    int LoadSettings();
    // Writes every setting and the whole event list, the editor's edits
    // committed first. Raises the commit's error or EFileError, and writes
    // nothing then.
    void SaveSettings();
    // What holds edits not yet committed (the events editor) commits them at
    // each save; it may raise to abandon the save. Empty for none.
    void SetEditorCommit(std::function<void()> commit) { FEditorCommit = std::move(commit); }

    // ---- Reminder events ----

    const Reminders& Events() const { return FEvents; }
    // A new event "(новое событие)" at 00:00 today, at its place; returns the
    // index that the editor binds to: the first event with the same text.
    int AddEvent();
    // The editor's fields into the event: its time of day as typed ("hh:nn")
    // on today's date, the description and the sound file. Its place is
    // kept. A time that is no time raises EConvertError ("'25:00:00' is not a
    // valid date and time") and changes nothing.
    void CommitEvent(Reminders::Id id, const QString& timeText, const QString& desc, const QString& file);
    void DeleteEvent(int index);

    // ---- Announcements and the clock's wake-ups ----

    // Plays the alarm's file (with the flag), the prefix, then the slots'
    // words for this moment, cutting off what plays: with the voice chosen,
    // the words said by the system's speech synthesiser, and an alarm that
    // waits for a screen reader no longer than a few seconds.
    void Say(bool alarm, const QString& prefix) override;

    // The system's voice is chosen, and the speech synthesiser did not answer
    // when last asked: the recordings speak instead (voiceFailureChanged).
    bool SystemVoiceFails() const { return FSettings.Voice == ChoiceLists::SystemVoice && FSpeechFailed; }

    // Acts on what is due now and sleeps until the next instant something
    // can be, waking a second before a minute that speaks to make its sound
    // ready. The timer also wakes it when the clock is stepped, the machine
    // resumes, the zone or a setting changes.
    void TimerTimer();
    WallClockTimer& Timer() { return FTimer; }
    // Runs each wake-up; the windows pass theirs, which shows what a wake-up
    // raises in the standard error box.
    void SetWakeUpRunner(std::function<void(const std::function<void()>&)> runner) { FRunWakeUp = std::move(runner); }

    // A command from the tray, a window or the command line: Say speaks at
    // once; Show and Quit are signalled to the windows, which carry them out.
    void Perform(InstanceCommand command);

    // The sound stops and nothing plays any more: the way out.
    void Stop();

signals:
    void settingsChanged();
    void eventAdded(int index);
    void eventChanged(int index);
    void eventRemoved(int index);
    void popupRequested(const QString& text);
    void autostartFailed(const QString& message);
    void showRequested();
    void quitRequested();
    void voiceFailureChanged();

private:
    SQuiet Quiet() const override;
    int EventCount() const override { return FEvents.Count(); }
    SEVENT& EventAt(int index) override { return FEvents.At(index); }
    void ShowPopup(const QString& text) override;

    void SettingsEdited();
    void EventsEdited();
    bool WriteAutostart();
    QStringList WordsFor(const QString& playlist) const;
    void VoiceChosen();
    void UpdateVoiceFailure();
    // What the speech synthesiser last answered, told on a play thread.
    void TakeSpeechAnswer();

    QString FSettingsPath;
    QStringList FStartNotices;
    SSettings FSettings;
    Reminders FEvents;
    bool FAutostart = false;
    std::function<void()> FEditorCommit;
    std::function<void(const std::function<void()>&)> FRunWakeUp;
    // What the speech synthesiser last answered, as a play thread tells it:
    // before the player, whose threads tell it until the player is gone.
    std::mutex FSpeechAnswerLock;
    bool FSpeechAnswer = true;
    ThreadWakeUp FSpeechAnswered{[this] { TakeSpeechAnswer(); }};
    std::unique_ptr<CPlayer> FPlayer;
    // What the clock took of it, and the voice it was asked for.
    bool FSpeechFailed = false;
    int FVoiceAsked = ChoiceLists::RecordedVoice;
    bool FVoiceFailureTold = false;
    WallClockTimer FTimer;
    Scheduler FScheduler;
};
