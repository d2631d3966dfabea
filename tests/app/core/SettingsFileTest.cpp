#include "DateTime.h"
#include "MemIniFile.h"
#include "SettingsFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// The example file the program writes: interval item 10, popups on, alarm at
// 07:30 with a chime, slots 0..2 set to 2, 7, 8, hidden in the tray, the
// system's voice, two events.
const char* const ExampleFile = "[settings]\n"
                                "constant=10\n"
                                "popup=1\n"
                                "alarm=1\n"
                                "time=07:30\n"
                                "file=C:\\Programs\\Horalia\\voicelib\\bell3.wav\n"
                                "welcome=\n"
                                "ph0=2\nph1=7\nph2=8\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\n"
                                "state=0\n"
                                "voice=1\n"
                                "\n"
                                "[event1]\n"
                                "time=9:00:00\n"
                                "desc=Планёрка\n"
                                "file=\n"
                                "\n"
                                "[event2]\n"
                                "time=13:15:00\n"
                                "desc=Обед\n"
                                "file=C:\\Programs\\Horalia\\voicelib\\bell1.wav\n"
                                "\n";

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FToday = DateTime::EncodeDate(2026, 12, 19);
        DateTime::SetClock([this] { return FToday + DateTime::EncodeTime(10, 0, 0); });
    }
    void TearDown() override { DateTime::SetClock({}); }

    QString Path() const { return FDir.filePath(QStringLiteral("horalia.ini")); }
    TMemIniFile Load(const QByteArray& bytes)
    {
        WriteBytes(Path(), bytes);
        return TMemIniFile(Path());
    }
    SEVENT Event(int hour, int minute, const char* desc, const char* file = "") const
    {
        SEVENT event;
        event.Time = FToday + DateTime::EncodeTime(hour, minute, 0);
        event.Desc = QString::fromUtf8(desc);
        event.File = QString::fromUtf8(file);
        return event;
    }
    // What the window does on a save: every setting, then the events, then the file.
    void Save(const SSettings& settings, const std::vector<SEVENT>& events)
    {
        TMemIniFile ini(Path());
        SettingsFile::WriteSettings(ini, settings);
        SettingsFile::WriteEvents(ini, events);
        ini.UpdateFile();
    }
    std::vector<SEVENT> EventsOnDisk() const { return SettingsFile::ReadEvents(TMemIniFile(Path())); }

    TDateTime FToday = 0.0;
    QTemporaryDir FDir;
};

QStringList Descriptions(const std::vector<SEVENT>& events)
{
    QStringList result;
    for (const SEVENT& event : events)
        result.append(event.Desc);
    return result;
}

} // namespace

// Catches a key read into the wrong value, or a save in another order or format.
TEST_F(SettingsFileTest, ExampleFileReadsAndWritesBackExactly)
{
    const QByteArray bytes = Cp1251Lines(ExampleFile);
    const SSettings settings = SettingsFile::ReadSettings(Load(bytes));
    EXPECT_EQ(settings.Constant, 10);
    EXPECT_TRUE(settings.Popup);
    EXPECT_TRUE(settings.Alarm);
    EXPECT_EQ(settings.Time, QStringLiteral("07:30"));
    EXPECT_EQ(settings.File, QStringLiteral("C:\\Programs\\Horalia\\voicelib\\bell3.wav"));
    EXPECT_EQ(settings.Welcome, QString());
    EXPECT_EQ(settings.Slots, (std::array<int, 10>{2, 7, 8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(settings.State, 0);
    EXPECT_EQ(settings.Voice, 1);

    const std::vector<SEVENT> events = EventsOnDisk();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_DOUBLE_EQ(events[0].Time, FToday + DateTime::EncodeTime(9, 0, 0));
    EXPECT_EQ(events[0].Desc, QString::fromUtf8("Планёрка"));
    EXPECT_EQ(events[0].File, QString());
    EXPECT_DOUBLE_EQ(events[1].Time, FToday + DateTime::EncodeTime(13, 15, 0));
    EXPECT_EQ(events[1].File, QStringLiteral("C:\\Programs\\Horalia\\voicelib\\bell1.wav"));
    EXPECT_EQ(events[1].LastFired, 0.0);

    // Saved over itself, and saved into no file at all: the same bytes.
    Save(settings, events);
    EXPECT_EQ(ReadBytes(Path()), bytes);
    QFile::remove(Path());
    Save(settings, events);
    EXPECT_EQ(ReadBytes(Path()), bytes);
}

// Catches a file edited in a Linux editor (UTF-8, no mark) losing its Russian
// texts and paths at the next save.
TEST_F(SettingsFileTest, HandWrittenUtf8FileKeepsItsTextThroughASave)
{
    QString text = QString::fromUtf8(ExampleFile);
    text.replace(QStringLiteral("C:\\Programs\\Horalia"), QString::fromUtf8("/home/аня/Часы"));
    const SSettings settings = SettingsFile::ReadSettings(Load(text.toUtf8()));
    const std::vector<SEVENT> events = EventsOnDisk();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(settings.File, QString::fromUtf8("/home/аня/Часы\\voicelib\\bell3.wav"));
    EXPECT_EQ(Descriptions(events), QStringList({QString::fromUtf8("Планёрка"), QString::fromUtf8("Обед")}));

    Save(settings, events);
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines(text.toUtf8().constData()));
    EXPECT_EQ(SettingsFile::ReadSettings(TMemIniFile(Path())).File, settings.File);
    EXPECT_EQ(EventsOnDisk()[1].File, QString::fromUtf8("/home/аня/Часы\\voicelib\\bell1.wav"));
    EXPECT_EQ(Descriptions(EventsOnDisk()), Descriptions(events));
}

// Catches a wrong default, which would change the user's clock on the first start.
TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndTheFirstSaveWritesThemInOrder)
{
    const TMemIniFile ini(Path());
    const SSettings settings = SettingsFile::ReadSettings(ini);
    EXPECT_EQ(settings.Constant, 0);
    EXPECT_FALSE(settings.Popup);
    EXPECT_FALSE(settings.Alarm);
    EXPECT_EQ(settings.Time, QStringLiteral("00:00"));
    EXPECT_TRUE(settings.File.isEmpty());
    EXPECT_TRUE(settings.Welcome.isEmpty());
    EXPECT_EQ(settings.Slots, (std::array<int, 10>{}));
    EXPECT_EQ(settings.State, 1);
    EXPECT_EQ(settings.Voice, 0);
    EXPECT_TRUE(SettingsFile::ReadEvents(ini).empty());

    Save(settings, {Event(0, 0, "(новое событие)")});
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines(
        "[settings]\nconstant=0\npopup=0\nalarm=0\ntime=00:00\nfile=\nwelcome=\n"
        "ph0=0\nph1=0\nph2=0\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\nstate=1\n\n"
        "[event1]\ntime=0:00:00\ndesc=(новое событие)\nfile=\n\n"));
}

// Catches an out-of-range index reaching a combo box, or a non-zero flag read as off.
TEST_F(SettingsFileTest, ValuesAreClampedAsRead)
{
    const struct { const char* key; const char* value; int constant; int slot0; bool alarm; bool popup; int state; } cases[] = {
        {"constant", "16", 0, 0, false, false, 1},
        {"constant", "-1", 0, 0, false, false, 1},
        {"constant", "15", 15, 0, false, false, 1},
        {"constant", "0x0A", 10, 0, false, false, 1},
        {"constant", "abc", 0, 0, false, false, 1},
        {"ph0", "19", 0, 0, false, false, 1},
        {"ph0", "18", 0, 18, false, false, 1},
        {"ph0", "-1", 0, 0, false, false, 1},
        {"ph0", "abc", 0, 0, false, false, 1},
        {"alarm", "2", 0, 0, true, false, 1},
        {"alarm", "-1", 0, 0, true, false, 1},
        {"popup", "0x1", 0, 0, false, true, 1},
        {"popup", "yes", 0, 0, false, false, 1},
        {"state", "0", 0, 0, false, false, 0},
        {"state", "5", 0, 0, false, false, 5},
        {"state", "", 0, 0, false, false, 1},
    };
    for (const auto& c : cases) {
        const SSettings settings = SettingsFile::ReadSettings(
            Load(QByteArray("[settings]\r\n") + c.key + "=" + c.value + "\r\n"));
        const std::string label = std::string(c.key) + "=" + c.value;
        EXPECT_EQ(settings.Constant, c.constant) << label;
        EXPECT_EQ(settings.Slots[0], c.slot0) << label;
        EXPECT_EQ(settings.Alarm, c.alarm) << label;
        EXPECT_EQ(settings.Popup, c.popup) << label;
        EXPECT_EQ(settings.State, c.state) << label;
    }
    // The voice: the recordings unless the file names the system's.
    for (const auto& [value, voice] : {std::pair{"1", 1}, {"0", 0}, {"2", 0}, {"-1", 0}, {"abc", 0}, {"", 0}})
        EXPECT_EQ(SettingsFile::ReadSettings(Load(QByteArray("[settings]\r\nvoice=") + value + "\r\n")).Voice, voice)
            << "voice=" << value;
    // Each slot reads its own key.
    const TMemIniFile ini = Load("[settings]\r\nph3=4\r\nph9=18\r\nph10=5\r\n");
    EXPECT_EQ(SettingsFile::ReadSettings(ini).Slots, (std::array<int, 10>{0, 0, 0, 4, 0, 0, 0, 0, 0, 18}));
}

// Catches comments or misspelt keys surviving a save, or a correct key not being added.
TEST_F(SettingsFileTest, HandEditedSettingsAfterASave)
{
    TMemIniFile ini = Load(Cp1251Lines(
        "my clock\n; comment\n[settings]\nconstant = 5\nConstant=3\n; alarm below\nALARM=1\n[mine]\nkeep=me\n"));
    SSettings settings = SettingsFile::ReadSettings(ini);
    EXPECT_EQ(settings.Constant, 3);
    EXPECT_TRUE(settings.Alarm);
    Save(settings, {});
    EXPECT_EQ(ReadBytes(Path()), Cp1251Lines(
        "[settings]\nconstant = 5\nconstant=3\nalarm=1\npopup=0\ntime=00:00\nfile=\nwelcome=\n"
        "ph0=0\nph1=0\nph2=0\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\nstate=1\n\n"
        "[mine]\nkeep=me\n\n"));
}

// Catches event numbering handled other than "from event1 up to the first gap".
TEST_F(SettingsFileTest, GapsInEventNumbering)
{
    const QByteArray gapped = Cp1251Lines(
        "[settings]\nconstant=0\n\n"
        "[event1]\ntime=9:00:00\ndesc=a\n\n"
        "[event2]\ntime=10:00:00\ndesc=b\n\n"
        "[event4]\ntime=12:00:00\ndesc=old four\nfile=x.wav\n\n");
    const SSettings settings = SettingsFile::ReadSettings(Load(gapped));
    ASSERT_EQ(Descriptions(EventsOnDisk()), QStringList({"a", "b"}));

    // Three events: event4 stays where it was and comes back as a fourth event.
    Save(settings, {Event(8, 0, "p"), Event(9, 0, "q"), Event(10, 0, "r")});
    const TMemIniFile three(Path());
    EXPECT_EQ(three.ReadSections(), QStringList({"settings", "event4", "event1", "event2", "event3"}));
    EXPECT_EQ(Descriptions(EventsOnDisk()), QStringList({"p", "q", "r", "old four"}));

    // Four or more: event4's three keys are overwritten in place.
    Load(gapped);
    Save(settings, {Event(8, 0, "p"), Event(9, 0, "q"), Event(10, 0, "r"), Event(11, 0, "s"), Event(12, 30, "t")});
    const TMemIniFile five(Path());
    EXPECT_EQ(five.ReadSections(), QStringList({"settings", "event4", "event1", "event2", "event3", "event5"}));
    EXPECT_EQ(five.ReadString("event4", "time", ""), QStringLiteral("11:00:00"));
    EXPECT_EQ(five.ReadString("event4", "file", "?"), QString());
    EXPECT_EQ(Descriptions(EventsOnDisk()), QStringList({"p", "q", "r", "s", "t"}));

    // Two: event3 is missing, so event4 is never read again.
    Load(gapped);
    Save(settings, {Event(8, 0, "p"), Event(9, 0, "q")});
    EXPECT_TRUE(TMemIniFile(Path()).SectionExists("event4"));
    EXPECT_EQ(Descriptions(EventsOnDisk()), QStringList({"p", "q"}));

    // None: event1 and event2 go, event4 stays.
    Load(gapped);
    Save(settings, {});
    EXPECT_EQ(TMemIniFile(Path()).ReadSections(), QStringList({"settings", "event4"}));
    EXPECT_TRUE(EventsOnDisk().empty());
}

// Catches an empty header counted as an event, or wrong defaults for the event keys.
TEST_F(SettingsFileTest, EventSectionContents)
{
    Load(Cp1251Lines("[event1]\n[event2]\ntime=9:00:00\ndesc=hidden\n"));
    EXPECT_TRUE(EventsOnDisk().empty());

    Load(Cp1251Lines(
        "[event1]\ntime=7:05\n\n"                      // no desc, no file
        "[event2]\ntime=abc\ndesc=\nfile=a.wav\n\n"    // unreadable time, empty desc
        "[event3]\ntime=\ndesc=x\n\n"
        "[event4]\ntime=01.02.2020 18:45:30\ndesc=dated\n\n"
        "[event5]\ntime=23:59:59\ndesc=late\n\n"));
    const std::vector<SEVENT> events = EventsOnDisk();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_DOUBLE_EQ(events[0].Time, FToday + DateTime::EncodeTime(7, 5, 0));
    EXPECT_EQ(events[0].Desc, QString::fromUtf8("(нет)"));
    EXPECT_EQ(events[0].File, QString());
    EXPECT_DOUBLE_EQ(events[1].Time, FToday);
    EXPECT_EQ(events[1].Desc, QString());
    EXPECT_EQ(events[1].File, QStringLiteral("a.wav"));
    EXPECT_DOUBLE_EQ(events[2].Time, FToday);
    // A date in the file does not move the event off today.
    EXPECT_DOUBLE_EQ(events[3].Time, FToday + DateTime::EncodeTime(18, 45, 30));
    EXPECT_DOUBLE_EQ(events[4].Time, FToday + DateTime::EncodeTime(23, 59, 59));
}

// Catches the date of an event, or its seconds, leaking into the saved time.
TEST_F(SettingsFileTest, EventTimeIsSavedAsTimeOfDay)
{
    SEVENT yesterday = Event(0, 0, "midnight");
    yesterday.Time = DateTime::EncodeDateTime(2026, 12, 18, 0, 0, 0);
    SEVENT withSeconds = Event(0, 0, "seconds");
    withSeconds.Time = DateTime::EncodeDateTime(2030, 1, 1, 23, 59, 59);
    TMemIniFile ini(Path());
    SettingsFile::WriteEvents(ini, {yesterday, withSeconds, Event(9, 5, "morning")});
    EXPECT_EQ(ini.ReadString("event1", "time", ""), QStringLiteral("0:00:00"));
    EXPECT_EQ(ini.ReadString("event2", "time", ""), QStringLiteral("23:59:59"));
    EXPECT_EQ(ini.ReadString("event3", "time", ""), QStringLiteral("9:05:00"));
}

// The voice's key: catches a file of the recordings that a save grows (an
// older copy and this one would then write different files), and a switch
// back to the recordings that leaves the system's voice in the file.
TEST_F(SettingsFileTest, TheVoiceIsWrittenOnceSet)
{
    const QByteArray oldKeysOnly = Cp1251Lines("[settings]\nconstant=0\npopup=0\nalarm=0\ntime=00:00\nfile=\nwelcome=\n"
                                               "ph0=0\nph1=0\nph2=0\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\n"
                                               "state=1\n\n");
    SSettings settings = SettingsFile::ReadSettings(Load(oldKeysOnly));
    Save(settings, {});
    EXPECT_EQ(ReadBytes(Path()), oldKeysOnly);
    for (const int voice : {1, 0}) {
        settings.Voice = voice;
        Save(settings, {});
        const QByteArray expected = oldKeysOnly.chopped(2) + "voice=" + QByteArray::number(voice) + "\r\n\r\n";
        EXPECT_EQ(ReadBytes(Path()), expected) << "voice " << voice;
        EXPECT_EQ(SettingsFile::ReadSettings(TMemIniFile(Path())).Voice, voice);
    }
}

// The keys of keeping quiet: catches one read into the wrong setting or with
// the wrong default (the desktop's switch followed unless said otherwise), a
// file of the old keys only that a save grows (an older copy and this one
// would then write different files), and a setting put back to its default
// that stays as it was in the file.
TEST_F(SettingsFileTest, QuietKeysAreReadAndWrittenOnceSet)
{
    const QByteArray oldKeysOnly =
        Cp1251Lines("[settings]\nconstant=10\npopup=0\nalarm=0\ntime=00:00\nfile=\nwelcome=\n"
                    "ph0=2\nph1=7\nph2=8\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\nstate=0\n\n");
    SSettings settings = SettingsFile::ReadSettings(Load(oldKeysOnly));
    EXPECT_FALSE(settings.Quiet);
    EXPECT_EQ(settings.QuietFrom, QStringLiteral("23:00"));
    EXPECT_EQ(settings.QuietTo, QStringLiteral("07:00"));
    EXPECT_FALSE(settings.QuietEvents);
    EXPECT_TRUE(settings.DoNotDisturb);
    EXPECT_FALSE(settings.Mute);
    Save(settings, {});
    EXPECT_EQ(ReadBytes(Path()), oldKeysOnly);

    settings.Quiet = true;
    settings.QuietFrom = QStringLiteral("22:30");
    settings.QuietEvents = true;
    settings.DoNotDisturb = false;
    settings.Mute = true;
    Save(settings, {});
    const QByteArray quietKeys =
        Cp1251Lines("[settings]\nconstant=10\npopup=0\nalarm=0\ntime=00:00\nfile=\nwelcome=\n"
                    "ph0=2\nph1=7\nph2=8\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\nstate=0\n"
                    "quiet=1\nquietfrom=22:30\nquietevents=1\ndonotdisturb=0\nmute=1\n\n");
    EXPECT_EQ(ReadBytes(Path()), quietKeys);
    const SSettings read = SettingsFile::ReadSettings(TMemIniFile(Path()));
    EXPECT_TRUE(read.Quiet);
    EXPECT_EQ(read.QuietFrom, QStringLiteral("22:30"));
    EXPECT_EQ(read.QuietTo, QStringLiteral("07:00"));
    EXPECT_TRUE(read.QuietEvents);
    EXPECT_FALSE(read.DoNotDisturb);
    EXPECT_TRUE(read.Mute);

    SSettings back = read;
    back.Quiet = false;
    back.QuietFrom = QStringLiteral("23:00");
    back.QuietEvents = false;
    back.DoNotDisturb = true;
    back.Mute = false;
    Save(back, {});
    EXPECT_EQ(ReadBytes(Path()),
              Cp1251Lines("[settings]\nconstant=10\npopup=0\nalarm=0\ntime=00:00\nfile=\nwelcome=\n"
                          "ph0=2\nph1=7\nph2=8\nph3=0\nph4=0\nph5=0\nph6=0\nph7=0\nph8=0\nph9=0\nstate=0\n"
                          "quiet=0\nquietfrom=23:00\nquietevents=0\ndonotdisturb=1\nmute=0\n\n"));
}
