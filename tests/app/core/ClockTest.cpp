// The clock's settings, their file, the autostart entry, the tooltip and the
// outside commands, with no window.
#include "ModelFixture.h"

#include "AutostartEntry.h"
#include "Exception.h"
#include "FileSystem.h"
#include "MemIniFile.h"
#include "SettingsFile.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <set>
#include <utility>
#include <vector>

namespace {

using ClockTest = ModelTest;

QStringList EventTexts(const Reminders& events)
{
    QStringList texts;
    for (int index = 0; index < events.Count(); ++index)
        texts << EventItemText(events.At(index));
    return texts;
}

} // namespace

// Start-up: a fault here leaves a clock that says nothing, or plays or
// writes something nobody asked for. With no file of the user's and none
// from the system, the built-in starting settings: every hour, "now,
// <hours>, <minutes>", the window shown.
TEST_F(ClockTest, StartsWithTheStartingSettingsWithoutASettingsFile)
{
    const Clock& clock = StartClock();
    const SSettings& settings = clock.Settings();
    EXPECT_EQ(settings.Constant, 10);
    EXPECT_EQ(clock.IntervalMinutes(), 60);
    EXPECT_EQ(std::vector<int>(settings.Slots.begin(), settings.Slots.end()),
              std::vector<int>({2, 7, 8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(settings.Alarm);
    EXPECT_EQ(settings.Time, QStringLiteral("00:00"));
    EXPECT_EQ(settings.State, 1);
    EXPECT_EQ(clock.Events().Count(), 0);
    EXPECT_TRUE(Sound.SettledPaths().isEmpty());
    EXPECT_FALSE(IniExists());
    EXPECT_EQ(QDir::currentPath(), QDir(ProgramFolder()).canonicalPath());
}

// Catches the starting settings built into the program going unread, which
// leaves a first start without them.
TEST_F(ClockTest, BuiltInStartingSettingsAreRead)
{
    const TMemIniFile builtIn(QStringLiteral(":/settings/horalia.ini"));
    EXPECT_TRUE(builtIn.SectionExists(SettingsFile::SettingsSection));
}

TEST_F(ClockTest, LoadsTheSettingsAndTheEventsSortedByTime)
{
    WriteIni({"[settings]", "constant=10", "popup=1", "alarm=1", "time=07:30", "file=bell.wav", "welcome=",
              "ph0=2", "ph1=7", "ph2=8", "ph9=18", "state=0", "[event1]", "time=13:15:00", "desc=Обед",
              "file=dinner.wav", "[event2]", "time=9:00:00", "desc=Планёрка", "file="});
    const Clock& clock = StartClock();
    const SSettings& settings = clock.Settings();
    EXPECT_EQ(settings.Constant, 10);
    EXPECT_TRUE(settings.Popup);
    EXPECT_TRUE(settings.Alarm);
    EXPECT_EQ(settings.Time, QStringLiteral("07:30"));
    EXPECT_EQ(settings.File, QStringLiteral("bell.wav"));
    EXPECT_EQ(std::vector<int>(settings.Slots.begin(), settings.Slots.end()),
              std::vector<int>({2, 7, 8, 0, 0, 0, 0, 0, 0, 18}));
    EXPECT_EQ(settings.State, 0);
    // Sorted by time of day, whatever the section numbers.
    EXPECT_EQ(EventTexts(clock.Events()), QStringList({"09:00 - Планёрка", "13:15 - Обед"}));
    EXPECT_EQ(clock.Events().At(1).File, QStringLiteral("dinner.wav"));
}

// A hand-written alarm time is what its field would hold, window or not: a
// fault here leaves an alarm that never rings (a one-digit hour, a time with
// seconds), or a save that writes "7 :00" back.
TEST_F(ClockTest, AHandWrittenAlarmTimeRingsAndIsSavedAsItsFieldHoldsIt)
{
    Touch("bell.wav");
    size_t rings = 0;
    for (const char* written : {"7:30", " 7:30", "7 :30", "07:30:00"}) {
        SCOPED_TRACE(written);
        WriteIni({"[settings]", "alarm=1", QStringLiteral("time=") + written, "file=bell.wav", "ph0=2"});
        Now = DateTime::EncodeDateTime(2026, 12, 19, 7, 29, 30);
        Clock& clock = StartClock();
        EXPECT_EQ(clock.Settings().Time, QStringLiteral("07:30"));
        TickAt(DateTime::EncodeDateTime(2026, 12, 19, 7, 30, 0, 500));
        EXPECT_TRUE(Sound.WaitForPlays(++rings, std::chrono::seconds(5))) << "the alarm rings at 07:30";
        clock.SaveSettings();
        EXPECT_EQ(IniValue("time"), QStringLiteral("07:30"));
    }
}

TEST_F(ClockTest, PlaysTheWelcomeFileAndSkipsAMissingOne)
{
    Touch("hello.wav");
    WriteIni({"[settings]", "welcome=hello.wav"});
    StartClock();
    EXPECT_EQ(Sound.SettledPaths(), QStringList{"hello.wav"});

    WriteIni({"[settings]", "welcome=missing.wav"});
    StartClock();
    EXPECT_EQ(Sound.SettledPaths(), QStringList{"hello.wav"});
}

// A setting changed acts at once and is told, once: catches a model that
// tells nobody (the window and the tooltip would not follow), or tells of a
// change that is none (a control would echo it back for ever).
TEST_F(ClockTest, ASettingChangedIsSignalledOnceAndOnlyWhenItChanges)
{
    Clock& clock = StartClock();
    QSignalSpy changed(&clock, &Clock::settingsChanged);
    clock.Set(&SSettings::Constant, 3);
    clock.Set(&SSettings::Constant, 3);
    clock.SetSlot(4, 12);
    clock.SetSlot(4, 12);
    clock.Set(&SSettings::Welcome, QStringLiteral("w.wav"));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(clock.Settings().Constant, 3);
    EXPECT_EQ(clock.IntervalMinutes(), 3);
    EXPECT_EQ(clock.Settings().Slots[4], 12);
    EXPECT_TRUE(clock.Timer().isArmed()) << "the current minute is looked at again";
}

TEST_F(ClockTest, SaveWritesTheSettingsSectionInItsKeyOrder)
{
    WriteIni({"[settings]"});
    Clock& clock = StartClock();
    clock.Set(&SSettings::Constant, 10);
    clock.Set(&SSettings::Alarm, true);
    clock.Set(&SSettings::Time, QStringLiteral("07:30"));
    clock.SetSlot(1, 9);
    clock.Set(&SSettings::State, 0);
    clock.SaveSettings();
    EXPECT_EQ(IniBytes(),
              QByteArray("[settings]\r\nconstant=10\r\npopup=0\r\nalarm=1\r\ntime=07:30\r\nfile=\r\nwelcome=\r\n"
                         "ph0=0\r\nph1=9\r\nph2=0\r\nph3=0\r\nph4=0\r\nph5=0\r\nph6=0\r\nph7=0\r\nph8=0\r\nph9=0\r\n"
                         "state=0\r\n\r\n"));
}

// The save commits the editor's edits first, and an edit it cannot commit
// abandons the whole save: catches edits lost from the file, and a half
// written file.
TEST_F(ClockTest, ASaveCommitsTheEditorFirstAndAFailedCommitWritesNothing)
{
    WriteIni({"[settings]", "constant=3", "[event1]", "time=9:00:00", "desc=Планёрка"});
    const QByteArray before = IniBytes();
    Clock& clock = StartClock();
    const Reminders::Id planning = clock.Events().IdAt(0);
    QString typed = QStringLiteral("25:00");
    clock.SetEditorCommit([&] { clock.CommitEvent(planning, typed, QStringLiteral("Летучка"), QString()); });
    clock.Set(&SSettings::Constant, 9);
    EXPECT_THROW(clock.SaveSettings(), EConvertError);
    EXPECT_EQ(IniBytes(), before);

    typed = QStringLiteral("09:30");
    clock.SaveSettings();
    EXPECT_EQ(IniValue("constant"), QStringLiteral("9"));
    EXPECT_EQ(TMemIniFile(IniPath()).ReadString("event1", "desc", ""), QStringLiteral("Летучка"));
    EXPECT_EQ(TMemIniFile(IniPath()).ReadString("event1", "time", ""), QStringLiteral("9:30:00"));
}

// Catches reminders lost or changed on the way through the clock at a scale
// where every per-event step must be cheap.
TEST_F(ClockTest, TwentyThousandRemindersComeBackFromASave)
{
    constexpr int Count = 20000;
    QStringList lines{"[settings]", "state=1"};
    std::multiset<std::pair<QString, QString>> written;
    for (int n = 1; n <= Count; ++n) {
        const QString time = DateTime::FormatLongTime(DateTime::EncodeTime(n % 24, n % 60, 0));
        const QString desc = QString::fromUtf8("Напоминание %1").arg(n);
        const QString file = n % 3 ? QString() : QStringLiteral("voicelib/bell%1.wav").arg(n % 4);
        written.emplace(time, desc + '|' + file);
        lines << QStringLiteral("[event%1]").arg(n) << "time=" + time << "desc=" + desc << "file=" + file;
    }
    WriteIni(lines);
    Clock& clock = StartClock();
    ASSERT_EQ(clock.Events().Count(), Count);
    const QStringList texts = EventTexts(clock.Events());
    for (int index = 1; index < Count; ++index)
        ASSERT_LE(QString::compare(texts[index - 1], texts[index], Qt::CaseInsensitive), 0) << "event " << index;
    clock.SaveSettings();
    std::multiset<std::pair<QString, QString>> saved;
    for (const SEVENT& event : SettingsFile::ReadEvents(TMemIniFile(IniPath())))
        saved.emplace(DateTime::FormatLongTime(DateTime::TimeOf(event.Time)), event.Desc + '|' + event.File);
    EXPECT_TRUE(saved == written);
}

// The tooltip names the alarm only when one will ring: catches a tooltip
// that promises an alarm that is off, or one typed out of range.
TEST_F(ClockTest, TheTooltipNamesAnAlarmThatWillRing)
{
    struct Case {
        bool alarm;
        const char* time;
        const char* hint;
    };
    const Case cases[] = {
        {true, "07:30", "Horalia, будильник на 07:30"}, {true, " 6:45", "Horalia, будильник на 06:45"},
        {false, "07:30", "Horalia"},                    {true, "25:00", "Horalia"},
        {true, "12:60", "Horalia"},                     {true, "  :  ", "Horalia"},
    };
    Clock& clock = StartClock();
    for (const Case& c : cases) {
        clock.Set(&SSettings::Alarm, c.alarm);
        clock.Set(&SSettings::Time, QString::fromLatin1(c.time));
        EXPECT_EQ(clock.TrayHint(), QString::fromUtf8(c.hint)) << c.time;
    }
}

// The outside commands: catches a --say that does not speak, and a --show or
// --quit that nobody hears.
TEST_F(ClockTest, CommandsSpeakOrAreSignalled)
{
    WriteIni({"[settings]", "ph0=2"});
    Touch("voicelib/now.wav");
    Clock& clock = StartClock();
    QSignalSpy shown(&clock, &Clock::showRequested);
    QSignalSpy quit(&clock, &Clock::quitRequested);
    clock.Perform(InstanceCommand::Say);
    EXPECT_EQ(Sound.SettledPaths().size(), 1);
    clock.Perform(InstanceCommand::Show);
    clock.Perform(InstanceCommand::Quit);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(quit.count(), 1);
    clock.Stop();
    clock.Perform(InstanceCommand::Say);
    EXPECT_EQ(Sound.SettledPaths().size(), 1) << "nothing plays once the way out has been taken";
}

// Autostart: a fault here leaves a stale path in the entry, or swallows a
// failed write without telling the user.
TEST_F(ClockTest, AnExistingAutostartEntryIsOnAndIsRewrittenAtStartUp)
{
    AutostartEntry(AutostartPath()).write("/old/place/horalia");
    const Clock& clock = StartClock();
    EXPECT_TRUE(clock.Autostart());
    QFile entry(AutostartPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_FALSE(text.contains("/old/place/horalia"));
    EXPECT_TRUE(text.contains(AutostartEntry::execValue(FileSystem::ExeName()).toUtf8()));
}

TEST_F(ClockTest, AnAutostartEntryMarkedDisabledIsOffAndStaysAsItIs)
{
    for (const char* marker : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        AutostartEntry(AutostartPath()).write("/old/place/horalia");
        QFile entry(AutostartPath());
        ASSERT_TRUE(entry.open(QIODevice::Append));
        entry.write(marker);
        entry.close();
        const auto bytes = [&] {
            QFile file(AutostartPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        const QByteArray before = bytes();
        EXPECT_FALSE(StartClock().Autostart()) << marker;
        EXPECT_EQ(bytes(), before) << marker;
    }
}

TEST_F(ClockTest, AutostartWritesAndRemovesTheEntryAndAFailureIsSignalled)
{
    Clock& clock = StartClock();
    EXPECT_FALSE(clock.Autostart());
    EXPECT_FALSE(QFile::exists(AutostartPath()));
    clock.SetAutostart(true);
    EXPECT_TRUE(QFile::exists(AutostartPath()));
    clock.SetAutostart(false);
    EXPECT_FALSE(QFile::exists(AutostartPath()));
    EXPECT_TRUE(AutostartFailures.isEmpty());

    // A file where the autostart folder should be: no entry can be written.
    ASSERT_TRUE(QDir(QFileInfo(AutostartPath()).path()).removeRecursively());
    QFile blocker(QFileInfo(AutostartPath()).path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    clock.SetAutostart(true);
    EXPECT_EQ(AutostartFailures, QStringList{"Не удалось записать данные для 'Horalia'"});
    EXPECT_FALSE(clock.Autostart()) << "on, it would promise a start at log-on that will not come";
}
