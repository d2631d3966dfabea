#include "SettingsFile.h"

#include "DateTime.h"
#include "MemIniFile.h"

namespace {

const QString EventDescDefault = QStringLiteral("(нет)");

QString SlotKey(int slot)
{
    return QStringLiteral("ph") + QString::number(slot);
}

QString EventSection(int number)
{
    return QStringLiteral("event") + QString::number(number);
}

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
    settings.Alarm = ini.ReadInteger(section, QStringLiteral("alarm"), 0) != 0;
    settings.Time = ini.ReadString(section, QStringLiteral("time"), QStringLiteral("00:00"));
    settings.File = ini.ReadString(section, QStringLiteral("file"), QString());
    settings.Welcome = ini.ReadString(section, QStringLiteral("welcome"), QString());
    settings.Popup = ini.ReadInteger(section, QStringLiteral("popup"), 0) != 0;
    for (int slot = 0; slot < ChoiceLists::SlotCount; ++slot)
        settings.Slots[slot] = ReadSlot(ini, slot);
    settings.State = ini.ReadInteger(section, QStringLiteral("state"), 1);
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
    // Written only for the system's voice, so that the files of everyone else
    // stay what they were; an older copy keeps it, as it keeps every key it
    // does not know.
    if (settings.Voice == ChoiceLists::RecordedVoice)
        ini.DeleteKey(section, QStringLiteral("voice"));
    else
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
    const TDateTime today = DateTime::Date();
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
    for (int number = 1; ini.SectionExists(EventSection(number)); ++number)
        ini.EraseSection(EventSection(number));
    int number = 1;
    for (const SEVENT& event : events) {
        const QString section = EventSection(number++);
        ini.WriteString(section, QStringLiteral("time"), DateTime::FormatLongTime(DateTime::TimeOf(event.Time)));
        ini.WriteString(section, QStringLiteral("desc"), event.Desc);
        ini.WriteString(section, QStringLiteral("file"), event.File);
    }
}

} // namespace SettingsFile
