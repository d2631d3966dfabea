#include "Clock.h"

#include "AutostartEntry.h"
#include "CPlayer.h"
#include "ChoiceLists.h"
#include "Composer.h"
#include "DoNotDisturb.h"
#include "Exception.h"
#include "FileSystem.h"
#include "MemIniFile.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"
#include "TimeMask.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>

Clock::Clock(const QString& programFolder)
    : FPlayer(std::make_unique<CPlayer>())
    , FScheduler(*this)
{
    // The voice library and the settings are found from here; without it the
    // clock still runs, but the user must learn why its words are missing.
    if (!FileSystem::SetCurrentDirectory(programFolder))
        qWarning(
            "horalia: cannot enter the program folder %s: %s; the voice files beside the program will not be found",
            qUtf8Printable(programFolder), std::strerror(errno));
    QString distrust;
    FSettingsPath = SettingsLocation::SettingsFilePath(programFolder, &distrust);
    if (!distrust.isEmpty())
        FStartNotices << distrust;
    // Told on a play thread; acted on here.
    FPlayer->SetSpeechListener([this](bool answered) {
        {
            std::lock_guard<std::mutex> guard(FSpeechAnswerLock);
            FSpeechAnswer = answered;
        }
        FSpeechAnswered.wake();
    });
    // What plays when the desktop's switch turns finishes; what is due from
    // then on hears it.
    connect(&CurrentDoNotDisturb(), &DoNotDisturb::changed, this, [this] {
        if (FSettings.DoNotDisturb) {
            FScheduler.SettingsChanged();
            FTimer.armAfter(0);
        }
    });
    connect(&FTimer, &WallClockTimer::woken, this, [this] {
        if (FRunWakeUp)
            FRunWakeUp([this] { TimerTimer(); });
        else
            TimerTimer();
    });
}

Clock::~Clock() = default;

QString Clock::ExecutableFolder()
{
    return FileSystem::ExtractFilePath(FileSystem::ExeName());
}

void Clock::Start()
{
    try {
        FAutostart = AutostartEntry().isEnabled();
    } catch (const Exception& error) {
        // Start-up goes on with the entry taken as off, and left alone.
        FStartNotices << error.message();
    }
    // A clock moved to another folder and started from there registers its new path.
    if (FAutostart)
        WriteAutostart();
    LoadSettings();
    VoiceChosen();
    FScheduler.Start(DateTime::WallNow());
    // The first wake-up can only come once the event loop runs.
    FTimer.armAfter(0);
}

void Clock::PlayWelcome()
{
    if (!FSettings.Welcome.isEmpty() && !FSettings.Mute && FPlayer)
        FPlayer->Play(FSettings.Welcome);
}

// ---- Settings ----

void Clock::SettingsEdited()
{
    // Looked at within the current minute, from the event loop once the edit is done.
    FScheduler.SettingsChanged();
    FTimer.armAfter(0);
    VoiceChosen();
    emit settingsChanged();
}

// The synthesiser is asked at once whether it answers, so that the page
// says so while the user is on it, not at the next announcement.
void Clock::VoiceChosen()
{
    if (FSettings.Voice != FVoiceAsked) {
        FVoiceAsked = FSettings.Voice;
        if (FSettings.Voice == ChoiceLists::SystemVoice && FPlayer) {
            // What the synthesiser did before may no longer hold.
            FSpeechFailed = false;
            FPlayer->CheckSpeech();
        }
    }
    UpdateVoiceFailure();
}

void Clock::SetSlot(int number, int itemIndex)
{
    auto items = FSettings.Slots;
    items.at(size_t(number)) = itemIndex;
    Set(&SSettings::Slots, items);
}

int Clock::IntervalMinutes() const
{
    return ChoiceLists::IntervalMinutes(FSettings.Constant);
}

void Clock::SetMute(bool on)
{
    Set(&SSettings::Mute, on);
    if (on && FPlayer)
        FPlayer->Stop();
}

SQuiet Clock::Quiet() const
{
    SQuiet quiet;
    if (FSettings.Quiet)
        quiet.Hours = QuietHours::FromTexts(FSettings.QuietFrom, FSettings.QuietTo);
    quiet.DesktopAsks = FSettings.DoNotDisturb && CurrentDoNotDisturb().isOn();
    quiet.RemindersSilent = FSettings.QuietEvents;
    quiet.Muted = FSettings.Mute;
    return quiet;
}

QString Clock::TrayHint() const
{
    // Neither the alarm nor anything else is heard: its time would mislead.
    if (FSettings.Mute)
        return QStringLiteral("Horalia: без звука");
    QString hint = QStringLiteral("Horalia");
    // Only an alarm that will ring: one typed out of range never does.
    if (FSettings.Alarm && TimeMask::IsTimeOfDay(FSettings.Time))
        hint += QStringLiteral(", будильник на ") + TimeMask::Normalized(FSettings.Time);
    return hint;
}

void Clock::SetAutostart(bool on)
{
    if (FAutostart != on) {
        FAutostart = on;
        emit settingsChanged();
    }
    if (!on) {
        AutostartEntry().remove();
        return;
    }
    // On, it would promise a start at log-on that will not come.
    if (!WriteAutostart()) {
        FAutostart = false;
        emit settingsChanged();
    }
}

bool Clock::WriteAutostart()
{
    try {
        AutostartEntry().write(FileSystem::ExeName());
        return true;
    } catch (const Exception& error) {
        emit autostartFailed(error.message());
        return false;
    }
}

// ---- The settings file ----

int Clock::LoadSettings()
{
    // A first start reads the starting settings that the package provides.
    const TMemIniFile ini(SettingsLocation::StartingSettingsPath(FSettingsPath));
    FSettings = SettingsFile::ReadSettings(ini);
    // As the alarm's field holds it, whether or not the window is ever opened.
    FSettings.Time = TimeMask::Fitted(FSettings.Time);
    FSettings.QuietFrom = TimeMask::Fitted(FSettings.QuietFrom);
    FSettings.QuietTo = TimeMask::Fitted(FSettings.QuietTo);
    FEvents.Reset(SettingsFile::ReadEvents(ini));
    return FSettings.State;
}

void Clock::SaveSettings()
{
    TMemIniFile ini(FSettingsPath);
    SettingsFile::WriteSettings(ini, FSettings);
    if (FEditorCommit)
        FEditorCommit();
    SettingsFile::WriteEvents(ini, FEvents.Events());
    ini.UpdateFile();
}

// ---- Reminder events ----

void Clock::EventsEdited()
{
    FScheduler.SettingsChanged();
    FTimer.armAfter(0);
}

int Clock::AddEvent()
{
    SEVENT event;
    event.Time = DateTime::Date();
    event.Desc = QStringLiteral("(новое событие)");
    emit eventAdded(FEvents.Add(event));
    EventsEdited();
    return FEvents.IndexOfText(EventItemText(event));
}

void Clock::CommitEvent(Reminders::Id id, const QString& timeText, const QString& desc, const QString& file)
{
    const int index = FEvents.IndexOf(id);
    if (index < 0)
        return;
    SEVENT event = FEvents.At(index);
    event.Time = DateTime::Date() + DateTime::StrToDateTime(timeText + QStringLiteral(":00"));
    event.Desc = desc;
    event.File = file;
    FEvents.Replace(index, event);
    emit eventChanged(index);
    EventsEdited();
}

void Clock::DeleteEvent(int index)
{
    FEvents.RemoveAt(index);
    emit eventRemoved(index);
    EventsEdited();
}

// ---- Announcements and the clock's wake-ups ----

void Clock::Say(bool alarm, const QString& prefix)
{
    if (!FPlayer) // gone once the way out has been taken
        return;
    const QString playlist = Composer::Playlist(FSettings, alarm, prefix, DateTime::Now());
    FPlayer->Play(playlist, WordsFor(playlist),
                  alarm ? SpeechService::Urgency::Alarm : SpeechService::Urgency::Announcement);
}

QStringList Clock::WordsFor(const QString& playlist) const
{
    return FSettings.Voice == ChoiceLists::SystemVoice ? Composer::SpokenWords(playlist) : QStringList();
}

void Clock::TakeSpeechAnswer()
{
    bool answered;
    {
        std::lock_guard<std::mutex> guard(FSpeechAnswerLock);
        answered = FSpeechAnswer;
    }
    FSpeechFailed = !answered;
    UpdateVoiceFailure();
}

void Clock::UpdateVoiceFailure()
{
    if (SystemVoiceFails() == FVoiceFailureTold)
        return;
    FVoiceFailureTold = SystemVoiceFails();
    emit voiceFailureChanged();
}

void Clock::ShowPopup(const QString& text)
{
    emit popupRequested(text);
}

void Clock::TimerTimer()
{
    const DateTime::WallTime now = DateTime::WallNow();
    // Armed a second ahead first, so that a tick ending in an exception is tried again.
    FTimer.armAfter(Scheduler::PrepareMsecs);
    FScheduler.Tick(now);
    const WakePlan plan = FScheduler.PlanWake(now);
    // The sound is made ready for the first file of what plays next (the
    // alarm's, an event's or the first word), which then leaves on the
    // minute however slow the server is to open a stream.
    if (plan.prepare && FPlayer) {
        const QString playlist =
            Composer::Playlist(FSettings, plan.forecast.alarm, plan.forecast.prefix, DateTime::LocalOf(plan.next));
        FPlayer->Prepare(playlist, WordsFor(playlist));
    }
    // A desktop that tells nobody of its switch (an older mako) answers by the minute.
    if (plan.prepare && FSettings.DoNotDisturb)
        CurrentDoNotDisturb().aboutToSpeak();
    // Counted from a fresh reading: the time this wake-up took is not added
    // to the sleep, which on a fast test clock would be seconds.
    if (plan.wakeAt == Scheduler::NoInstant)
        FTimer.disarm();
    else
        FTimer.armAfter(plan.wakeAt - DateTime::WallNow().utcMsecs);
}

void Clock::Perform(InstanceCommand command)
{
    switch (command) {
    case InstanceCommand::Show: emit showRequested(); break;
    case InstanceCommand::Say: Say(false, QString()); break;
    case InstanceCommand::Quit: emit quitRequested(); break;
    }
}

void Clock::Stop()
{
    if (!FPlayer)
        return;
    // A long alarm song would otherwise hold the end.
    FPlayer->Stop();
    FPlayer.reset();
}
