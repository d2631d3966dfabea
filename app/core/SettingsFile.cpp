/*
 * Converts between the clock's settings and events in memory and the text keys of an ini object
 * the caller passes in. Reading repairs what it can, so a bad index or time falls back to a usable
 * value, while writing stores indexes exactly as given. Settings share one section, in which each
 * slot has a numbered key; events get a numbered section each. Both directions build those
 * numbered names through the same helpers, so a change to a name's form applies to reading and
 * writing alike. No state is kept between calls.
 */
#include "SettingsFile.h"

#include "DateTime.h"
#include "MemIniFile.h"

namespace {

const QString EventDescDefault = QStringLiteral("(нет)");

// Slots count from 0, so slot 3 is stored as "ph3"; event sections count from 1.
QString SlotKey(int slot)
{
    return QStringLiteral("ph") + QString::number(slot);
}

QString EventSection(int number)
{
    return QStringLiteral("event") + QString::number(number);
}

// The maximum is inclusive, hence the "count - 1" at the callers. A bad value becomes 0 rather
// than the nearest end: with a maximum of 18, 18 stays, but 19 and -1 both give 0.
int InRangeOrZero(int value, int maximum)
{
    return value < 0 || value > maximum ? 0 : value;
}

} // namespace

namespace SettingsFile {

SSettings ReadSettings(const TMemIniFile& ini)
{
    const QString& section = SettingsSection;
    SSettings settings;
    settings.Constant = InRangeOrZero(ini.ReadInteger(section, QStringLiteral("constant"), 0), ChoiceLists::IntervalCount - 1);
    // Any nonzero number counts as on, so a hand-written 5 reads as true and is saved back as 1.
    settings.Alarm = ini.ReadInteger(section, QStringLiteral("alarm"), 0) != 0;
    settings.Time = ini.ReadString(section, QStringLiteral("time"), QStringLiteral("00:00"));
    settings.File = ini.ReadString(section, QStringLiteral("file"), QString());
    settings.Welcome = ini.ReadString(section, QStringLiteral("welcome"), QString());
    settings.Popup = ini.ReadInteger(section, QStringLiteral("popup"), 0) != 0;
    for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
        settings.Slots[slot] = ReadSlot(ini, slot);
    // Unlike the indexes, this is taken without a range check, and a missing key reads as 1.
    settings.State = ini.ReadInteger(section, QStringLiteral("state"), 1);
    const SSettings defaults;
    settings.Quiet = ini.ReadInteger(section, QStringLiteral("quiet"), 0) != 0;
    settings.QuietFrom = ini.ReadString(section, QStringLiteral("quietfrom"), defaults.QuietFrom);
    settings.QuietTo = ini.ReadString(section, QStringLiteral("quietto"), defaults.QuietTo);
    settings.QuietEvents = ini.ReadInteger(section, QStringLiteral("quietevents"), 0) != 0;
    // The literal fallbacks of these optional keys have to agree with the defaults in SSettings,
    // which WriteSettings compares against. If they differed, a missing key would read as a
    // changed value and be written at the next save.
    settings.DoNotDisturb = ini.ReadInteger(section, QStringLiteral("donotdisturb"), 1) != 0;
    settings.Mute = ini.ReadInteger(section, QStringLiteral("mute"), 0) != 0;
    settings.Voice = InRangeOrZero(ini.ReadInteger(section, QStringLiteral("voice"), 0), ChoiceLists::VoiceCount - 1);
    return settings;
}

void WriteSettings(TMemIniFile& ini, const SSettings& settings)
{
    const QString& section = SettingsSection;
    ini.WriteInteger(section, QStringLiteral("constant"), settings.Constant);
    ini.WriteInteger(section, QStringLiteral("popup"), settings.Popup ? 1 : 0);
    ini.WriteInteger(section, QStringLiteral("alarm"), settings.Alarm ? 1 : 0);
    ini.WriteString(section, QStringLiteral("time"), settings.Time);
    ini.WriteString(section, QStringLiteral("file"), settings.File);
    ini.WriteString(section, QStringLiteral("welcome"), settings.Welcome);
    for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
        WriteSlot(ini, slot, settings.Slots[slot]);
    ini.WriteInteger(section, QStringLiteral("state"), settings.State);
    // The keys of keeping quiet and of the voice are written once one holds
    // something other than its default, or the file has it already: the file
    // of a clock where they were never set stays byte for byte as older
    // copies write it, and an older copy keeps them, as it keeps every key
    // it does not know.
    const SSettings defaults;
    // The ValueExists test matters when a value returns to its default. With a default of false
    // and 1 in the file, turning the flag off must overwrite the 1 with 0; comparing with the
    // default alone would skip the write and the flag would come back on at the next read.
    const auto writeFlag = [&](const char* key, bool value, bool defaultValue) {
        const QString ident = QLatin1String(key);
        if (value != defaultValue || ini.ValueExists(section, ident))
            ini.WriteInteger(section, ident, value ? 1 : 0);
    };
    const auto writeText = [&](const char* key, const QString& value, const QString& defaultValue) {
        const QString ident = QLatin1String(key);
        if (value != defaultValue || ini.ValueExists(section, ident))
            ini.WriteString(section, ident, value);
    };
    writeFlag("quiet", settings.Quiet, defaults.Quiet);
    writeText("quietfrom", settings.QuietFrom, defaults.QuietFrom);
    writeText("quietto", settings.QuietTo, defaults.QuietTo);
    writeFlag("quietevents", settings.QuietEvents, defaults.QuietEvents);
    writeFlag("donotdisturb", settings.DoNotDisturb, defaults.DoNotDisturb);
    writeFlag("mute", settings.Mute, defaults.Mute);
    if (settings.Voice != defaults.Voice || ini.ValueExists(section, QStringLiteral("voice")))
        ini.WriteInteger(section, QStringLiteral("voice"), settings.Voice);
}

int ReadSlot(const TMemIniFile& ini, int slot)
{
    return InRangeOrZero(ini.ReadInteger(SettingsSection, SlotKey(slot), 0), ChoiceLists::SlotItemCount - 1);
}

void WriteSlot(TMemIniFile& ini, int slot, int itemIndex)
{
    ini.WriteInteger(SettingsSection, SlotKey(slot), itemIndex);
}

std::vector<SEVENT> ReadEvents(const TMemIniFile& ini)
{
    std::vector<SEVENT> events;
    // Read once before the loop, so that all events get the same date even if midnight passes
    // meanwhile.
    const TDateTime today = DateTime::Date();
    // Numbering must have no gaps: with event1, event2 and event4 in the file, the loop ends at 3
    // and returns two events.
    for (int number = 1; ini.SectionExists(EventSection(number)); ++number) {
        const QString section = EventSection(number);
        TDateTime time = 0.0;
        if (!DateTime::TryStrToDateTime(ini.ReadString(section, QStringLiteral("time"), QString()), time))
            time = 0.0;
        SEVENT event;
        // Only the time of day counts: a hand-written date must not push the
        // event into another day.
        event.Time = today + DateTime::TimeOf(time);
        event.Desc = ini.ReadString(section, QStringLiteral("desc"), EventDescDefault);
        event.File = ini.ReadString(section, QStringLiteral("file"), QString());
        events.push_back(event);
    }
    return events;
}

void WriteEvents(TMemIniFile& ini, const std::vector<SEVENT>& events)
{
    // The old run goes first, because the new list may be shorter: saving two events over five
    // would otherwise leave event3 to event5 to be read again.
    for (int number = 1; ini.SectionExists(EventSection(number)); ++number)
        ini.EraseSection(EventSection(number));
    int number = 1;
    for (const SEVENT& event : events) {
        const QString section = EventSection(number++);
        // The date is dropped here, as ReadEvents puts the time on the current day anyway.
        ini.WriteString(section, QStringLiteral("time"), DateTime::FormatLongTime(DateTime::TimeOf(event.Time)));
        ini.WriteString(section, QStringLiteral("desc"), event.Desc);
        ini.WriteString(section, QStringLiteral("file"), event.File);
    }
}

} // namespace SettingsFile
