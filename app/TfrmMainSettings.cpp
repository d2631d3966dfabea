// The main window's settings file: the controls are the live settings, read
// once at start-up and written as a whole.
#include "TfrmMain.h"

#include "ChoiceLists.h"
#include "MemIniFile.h"
#include "SettingsFile.h"

#include <vector>

int TfrmMain::LoadSettings()
{
    const TMemIniFile ini(FSettingsPath);
    const SSettings settings = SettingsFile::ReadSettings(ini);
    cboConstant->setCurrentIndex(settings.Constant);
    chkAlarm->setChecked(settings.Alarm);
    txtAlarm->setText(settings.Time);
    txtAlarmFile->setText(settings.File);
    txtWelcome->setText(settings.Welcome);
    chkPopups->setChecked(settings.Popup);
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        Slot(number)->setCurrentIndex(settings.Slots[number]);
    LoadEvents(ini);
    return settings.State;
}

void TfrmMain::SaveSettings()
{
    TMemIniFile ini(FSettingsPath);
    SSettings settings;
    settings.Constant = cboConstant->currentIndex();
    settings.Popup = chkPopups->isChecked();
    settings.Alarm = chkAlarm->isChecked();
    settings.Time = txtAlarm->text();
    settings.File = txtAlarmFile->text();
    settings.Welcome = txtWelcome->text();
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        settings.Slots[number] = Slot(number)->currentIndex();
    settings.State = FTray.isActive() ? 0 : 1;
    SettingsFile::WriteSettings(ini, settings);
    SaveEvents(ini);
    ini.UpdateFile();
}

void TfrmMain::LoadEvents(const TMemIniFile& ini)
{
    for (const SEVENT& loaded : SettingsFile::ReadEvents(ini))
        EventList::Add(*lstEvents, EventItemText(loaded), new SEVENT(loaded));
    if (lstEvents->count() > 0) {
        EventList::Select(*lstEvents, 0);
        lstEventsClick();
    }
}

void TfrmMain::SaveEvents(TMemIniFile& ini)
{
    CommitEvent();
    std::vector<SEVENT> events;
    for (int row = 0; row < lstEvents->count(); ++row)
        events.push_back(*EventList::EventAt(*lstEvents, row));
    SettingsFile::WriteEvents(ini, events);
}
