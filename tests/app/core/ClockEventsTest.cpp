// The clock's reminder events: their order, their identities, what a commit
// writes into one, and how they fire and are saved; no window.
#include "ModelFixture.h"

#include "Exception.h"
#include "TextCodec.h"

#include <QSignalSpy>

namespace {

using ClockEventsTest = ModelTest;

QStringList EventTexts(const Reminders& events)
{
    QStringList texts;
    for (int index = 0; index < events.Count(); ++index)
        texts << EventItemText(events.At(index));
    return texts;
}

SEVENT Event(const char* time, const char* desc)
{
    SEVENT event;
    event.Time = DateTime::Date() + DateTime::StrToDateTime(QString::fromLatin1(time) + QStringLiteral(":00"));
    event.Desc = QString::fromUtf8(desc);
    return event;
}

} // namespace

// The list's order: catches an event put in the wrong place (the scheduler
// walks the list, a save numbers the sections by it), equal texts that swap,
// a sort that minds the letter case, and an identity that moves with a place.
TEST(Reminders, AddsInTextOrderAndKeepsIdentitiesAndPlaces)
{
    Reminders events;
    events.Reset({Event("13:00", "Обед"), Event("09:00", "b"), Event("09:00", "B"), Event("09:00", "a")});
    EXPECT_EQ(EventTexts(events), QStringList({"09:00 - a", "09:00 - b", "09:00 - B", "13:00 - Обед"}));
    const Reminders::Id dinner = events.IdAt(3);

    struct Added {
        const char* time;
        const char* desc;
        int index;
    };
    for (const Added& added :
         {Added{"08:00", "Рано", 0}, Added{"09:00", "b", 4}, Added{"23:00", "Сон", 6}, Added{"10:00", "Кофе", 5}}) {
        EXPECT_EQ(events.Add(Event(added.time, added.desc)), added.index) << added.time << " " << added.desc;
    }
    EXPECT_EQ(EventTexts(events), QStringList({"08:00 - Рано", "09:00 - a", "09:00 - b", "09:00 - B", "09:00 - b",
                                               "10:00 - Кофе", "13:00 - Обед", "23:00 - Сон"}));
    EXPECT_EQ(events.IndexOf(dinner), 6);
    EXPECT_EQ(events.IndexOfText(QStringLiteral("09:00 - B")), 2) << "the first, whatever its case";

    // Replaced, an event keeps its place; removed, its identity is gone.
    events.Replace(6, Event("07:00", "Обед пораньше"));
    EXPECT_EQ(events.IndexOf(dinner), 6);
    EXPECT_EQ(EventItemText(events.At(6)), QStringLiteral("07:00 - Обед пораньше"));
    events.RemoveAt(6);
    EXPECT_EQ(events.IndexOf(dinner), -1);
    EXPECT_EQ(events.Count(), 7);
}

// Add: a new event at 00:00 today, bound as the first with its text.
TEST_F(ClockEventsTest, AddGivesANewEventAndTheIndexOfTheFirstWithItsText)
{
    Clock& clock = StartClock();
    QSignalSpy added(&clock, &Clock::eventAdded);
    EXPECT_EQ(clock.AddEvent(), 0);
    EXPECT_EQ(clock.AddEvent(), 0);
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added.at(1).at(0).toInt(), 1) << "the second goes after its equal";
    EXPECT_EQ(EventTexts(clock.Events()), QStringList({"00:00 - (новое событие)", "00:00 - (новое событие)"}));
    EXPECT_NE(clock.Events().IdAt(0), clock.Events().IdAt(1));
    EXPECT_EQ(clock.Events().At(0).Time, DateTime::Date());
    EXPECT_EQ(clock.Events().At(0).LastFired, 0.0);
    EXPECT_TRUE(clock.Events().At(0).File.isEmpty());
}

// Commits: a fault here loses edits, moves events, or changes an event with
// a time that is none.
TEST_F(ClockEventsTest, ACommitRewritesTheEventInItsPlace)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка", "[event2]", "time=12:00:30", "desc=Обед"});
    Clock& clock = StartClock();
    QSignalSpy changed(&clock, &Clock::eventChanged);
    const Reminders::Id dinner = clock.Events().IdAt(1);
    clock.CommitEvent(dinner, QStringLiteral("08:00"), QStringLiteral("Ранний обед - с супом"),
                      QStringLiteral("soup.wav"));
    EXPECT_EQ(EventTexts(clock.Events()), QStringList({"09:00 - Планёрка", "08:00 - Ранний обед - с супом"}));
    EXPECT_EQ(clock.Events().IndexOf(dinner), 1);
    EXPECT_EQ(clock.Events().At(1).Time, DateTime::Date() + DateTime::EncodeTime(8, 0, 0));
    EXPECT_EQ(clock.Events().At(1).File, QStringLiteral("soup.wav"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);

    const SEVENT before = clock.Events().At(0);
    try {
        clock.CommitEvent(clock.Events().IdAt(0), QStringLiteral("25:00"), QStringLiteral("changed"),
                          QStringLiteral("x.wav"));
        ADD_FAILURE() << "25:00 taken";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("'25:00:00' — неверное значение даты и времени"));
    }
    EXPECT_EQ(clock.Events().At(0).Time, before.Time);
    EXPECT_EQ(clock.Events().At(0).Desc, before.Desc);
    EXPECT_EQ(clock.Events().At(0).File, before.File);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ClockEventsTest, DeleteRemovesTheEventAndTellsItsIndex)
{
    WriteIni({"[settings]", "[event1]", "time=9:00:00", "desc=Планёрка", "[event2]", "time=13:00:00", "desc=Обед"});
    Clock& clock = StartClock();
    const Reminders::Id dinner = clock.Events().IdAt(1);
    QSignalSpy removed(&clock, &Clock::eventRemoved);
    clock.DeleteEvent(0);
    EXPECT_EQ(EventTexts(clock.Events()), QStringList{"13:00 - Обед"});
    EXPECT_EQ(clock.Events().IndexOf(dinner), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 0);
}

// An event fires once a day whatever date a commit stamps on it: catches a
// commit in the minute it fired that fires it again, and an event that needs
// a commit to fire on the next day.
TEST_F(ClockEventsTest, ACommitNeitherReArmsNorIsNeededToFireNextDay)
{
    WriteIni({"[settings]", "[event1]", "time=14:30:00", "desc=a", "file=a.wav"});
    Touch("a.wav");
    Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 29, 30);
    Clock& clock = StartClock();
    const TDateTime fires = DateTime::EncodeDateTime(2026, 12, 19, 14, 30, 0, 2);

    TickAt(fires);
    clock.CommitEvent(clock.Events().IdAt(0), QStringLiteral("14:30"), QStringLiteral("a"), QStringLiteral("a.wav"));
    EXPECT_EQ(clock.Events().At(0).Time, DateTime::EncodeDateTime(2026, 12, 19, 14, 30, 0));
    TickAt(fires + 1.0 / 86400);
    EXPECT_EQ(Sound.SettledPaths().size(), 1);

    TickAt(fires + 1.0);
    EXPECT_EQ(Sound.SettledPaths().size(), 2);
}

// Saving the list: every event, in list order, as the sections event1, ...
TEST_F(ClockEventsTest, SaveWritesTheEventsInListOrder)
{
    WriteIni({"[settings]", "[event1]", "time=13:15:00", "desc=Обед", "file=dinner.wav", "[event2]", "time=9:00:00",
              "desc=Планёрка"});
    Clock& clock = StartClock();
    clock.CommitEvent(clock.Events().IdAt(0), QStringLiteral("09:00"), QStringLiteral("Летучка"), QString());
    clock.SaveSettings();
    const QByteArray bytes = IniBytes();
    const int events = bytes.indexOf("[event1]");
    ASSERT_GE(events, 0);
    EXPECT_EQ(bytes.mid(events),
              TextCodec::ToCp1251("[event1]\r\ntime=9:00:00\r\ndesc=Летучка\r\nfile=\r\n\r\n"
                                  "[event2]\r\ntime=13:15:00\r\ndesc=Обед\r\nfile=dinner.wav\r\n\r\n"));
}
