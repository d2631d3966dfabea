// The settings file as the clock writes it, byte for byte, for a table of
// settings: every slot item, every interval, the alarm, the popups, the
// window's state, autostart, and up to a hundred events. Each is written
// twice: read from a hand-written file and saved again, and set through the
// model on a first start and saved (and saved once more after a start, which
// sorts the events). The expected bytes are the file's layout as the
// program has always written it (constant, popup, alarm, time, file,
// welcome, ph0..ph9, state, then event1, ... in list order; CR LF;
// Windows-1251). With HORALIA_SETTINGS_TABLE set to a folder, each case's
// input and expected bytes are written there as well, so that another build
// of the program can be run on the same files.
#include "ModelFixture.h"

#include "AutostartEntry.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

struct Row {
    QString name;
    SSettings settings;
    bool autostart = false;
    std::vector<SEVENT> events; // as written to the file, in no particular order
};

// A hundred events over the day, some at the same time, some with a sound,
// descriptions with " - " and in both letter cases.
std::vector<SEVENT> HundredEvents()
{
    std::vector<SEVENT> events;
    for (int n = 0; n < 100; ++n) {
        SEVENT event;
        const int minuteOfDay = (n * 397 + 13) % 1440;
        event.Time = DateTime::EncodeTime(minuteOfDay / 60, n % 7 == 0 ? 0 : minuteOfDay % 60, 0);
        event.Desc = n % 5 == 0 ? QString::fromUtf8("Напоминание - номер %1").arg(n)
                                : (n % 2 ? QStringLiteral("event %1") : QStringLiteral("Event %1")).arg(n % 10);
        event.File = n % 3 ? QString() : QString::fromUtf8("звуки\\звонок%1.wav").arg(n);
        events.push_back(event);
    }
    return events;
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    // Every item in every slot, every interval, once each.
    for (int k = 0; k < ChoiceLists::SlotItemCount; ++k) {
        Row row;
        row.name = QStringLiteral("slots-%1").arg(k);
        for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
            row.settings.Slots[slot] = (k + slot) % ChoiceLists::SlotItemCount;
        row.settings.Constant = k % ChoiceLists::IntervalCount;
        row.settings.State = k % 2;
        rows.push_back(row);
    }
    Row interval;
    interval.name = QStringLiteral("interval-15");
    interval.settings.Constant = 15;
    rows.push_back(interval);
    // The alarm, its time as the field holds it, its file; popups; the welcome; autostart.
    const char* times[] = {"00:00", "07:30", "23:59", "25:99", "  :  ", "7 :3 "};
    for (int k = 0; k < int(std::size(times)); ++k) {
        Row row;
        row.name = QStringLiteral("alarm-%1").arg(k);
        row.settings.Alarm = k % 2 == 0;
        row.settings.Time = QString::fromLatin1(times[k]);
        row.settings.File =
            k % 3 ? QString::fromUtf8("C:\\Программы\\Horalia\\voicelib\\bell%1.wav").arg(k) : QString();
        row.settings.Popup = k % 2 == 1;
        row.settings.Welcome = k == 2 ? QStringLiteral("voicelib/bell0.wav") : QString();
        row.settings.State = k == 3 ? 0 : 1;
        row.autostart = k % 2 == 1;
        rows.push_back(row);
    }
    // Events: one, and a hundred.
    Row one;
    one.name = QStringLiteral("events-1");
    one.settings.Popup = true;
    one.events = {HundredEvents().front()};
    rows.push_back(one);
    Row hundred;
    hundred.name = QStringLiteral("events-100");
    hundred.settings.Alarm = true;
    hundred.settings.Time = QStringLiteral("06:45");
    hundred.settings.State = 0;
    hundred.autostart = true;
    hundred.events = HundredEvents();
    rows.push_back(hundred);
    return rows;
}

QString Line(const char* key, const QString& value)
{
    return QString::fromLatin1(key) + QLatin1Char('=') + value + QStringLiteral("\r\n");
}

// The file as the program writes it for these settings and events.
QByteArray Expected(const Row& row)
{
    const SSettings& s = row.settings;
    QString text = QStringLiteral("[settings]\r\n");
    text += Line("constant", QString::number(s.Constant)) + Line("popup", s.Popup ? "1" : "0")
            + Line("alarm", s.Alarm ? "1" : "0") + Line("time", s.Time) + Line("file", s.File)
            + Line("welcome", s.Welcome);
    for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
        text += QStringLiteral("ph%1=%2\r\n").arg(slot).arg(s.Slots[slot]);
    text += Line("state", QString::number(s.State)) + QStringLiteral("\r\n");
    std::vector<SEVENT> listed = row.events;
    std::stable_sort(listed.begin(), listed.end(), [](const SEVENT& a, const SEVENT& b) {
        return QString::compare(EventItemText(a), EventItemText(b), Qt::CaseInsensitive) < 0;
    });
    int number = 1;
    for (const SEVENT& event : listed) {
        int hour, minute, second, msec;
        DateTime::DecodeTime(event.Time, hour, minute, second, msec);
        text += QStringLiteral("[event%1]\r\n").arg(number++)
                + Line("time", QStringLiteral("%1:%2:00").arg(hour).arg(minute, 2, 10, QLatin1Char('0')))
                + Line("desc", event.Desc) + Line("file", event.File) + QStringLiteral("\r\n");
    }
    return TextCodec::ToCp1251(text);
}

// The same settings as a file written by hand or by an older save: a name in
// other letter case, the events numbered in another order.
QByteArray Written(const Row& row)
{
    const SSettings& s = row.settings;
    QString text = QStringLiteral("[settings]\r\n");
    text += Line("Constant", QString::number(s.Constant)) + Line("popup", s.Popup ? "1" : "0")
            + Line("alarm", s.Alarm ? "1" : "0") + Line("time", s.Time) + Line("file", s.File)
            + Line("WELCOME", s.Welcome);
    for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
        text += QStringLiteral("ph%1=%2\r\n").arg(slot).arg(s.Slots[slot]);
    text += Line("state", QString::number(s.State)) + QStringLiteral("\r\n");
    int number = 1;
    for (auto event = row.events.rbegin(); event != row.events.rend(); ++event)
        text += QStringLiteral("[event%1]\r\n").arg(number++) + Line("time", DateTime::FormatLongTime(event->Time))
                + Line("desc", event->Desc) + Line("file", event->File) + QStringLiteral("\r\n");
    return TextCodec::ToCp1251(text);
}

void Export(const Row& row)
{
    const QString folder = qEnvironmentVariable("HORALIA_SETTINGS_TABLE");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (const auto& [suffix, bytes] : {std::pair<const char*, QByteArray>{".in.ini", Written(row)},
                                        std::pair<const char*, QByteArray>{".expected.ini", Expected(row)}}) {
        QFile file(QDir(folder).filePath(row.name + QString::fromLatin1(suffix)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

using SettingsBytesTest = ModelTest;

} // namespace

// Catches a setting written under another key, in another order or format,
// one lost or changed on its way through the clock, events out of list
// order, and autostart leaking into the file.
TEST_F(SettingsBytesTest, ReadAndSavedAgainTheFileIsTheProgramsOwn)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name.toStdString());
        Export(row);
        QFile::remove(AutostartPath());
        if (row.autostart)
            AutostartEntry(AutostartPath()).write(QStringLiteral("/old/place/horalia"));
        WriteIniBytes(Written(row));
        StartClock().SaveSettings();
        EXPECT_EQ(IniBytes(), Expected(row));
        EXPECT_EQ(Model().Autostart(), row.autostart);
    }
}

TEST_F(SettingsBytesTest, SetThroughTheModelTheFileIsTheProgramsOwn)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name.toStdString());
        QFile::remove(IniPath());
        QFile::remove(AutostartPath());
        Clock& clock = StartClock();
        const SSettings& s = row.settings;
        clock.Set(&SSettings::Constant, s.Constant);
        clock.Set(&SSettings::Popup, s.Popup);
        clock.Set(&SSettings::Alarm, s.Alarm);
        clock.Set(&SSettings::Time, s.Time);
        clock.Set(&SSettings::File, s.File);
        clock.Set(&SSettings::Welcome, s.Welcome);
        for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
            clock.SetSlot(slot, s.Slots[slot]);
        clock.Set(&SSettings::State, s.State);
        clock.SetAutostart(row.autostart);
        for (const SEVENT& event : row.events) {
            const int index = clock.AddEvent();
            clock.CommitEvent(clock.Events().IdAt(index), DateTime::FormatHourMinute(event.Time), event.Desc,
                              event.File);
        }
        clock.SaveSettings();
        Row settingsOnly = row;
        settingsOnly.events.clear();
        EXPECT_EQ(IniBytes().left(Expected(settingsOnly).size()), Expected(settingsOnly));
        // Edited in place, the events are in the order of adding until the next start sorts them.
        StartClock().SaveSettings();
        EXPECT_EQ(IniBytes(), Expected(row));
        EXPECT_EQ(QFile::exists(AutostartPath()), row.autostart);
    }
}
