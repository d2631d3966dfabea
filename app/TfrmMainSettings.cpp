// The main window's settings file: the controls are the live settings, read
// once at start-up and written as a whole.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "ChoiceLists.h"
#include "MemIniFile.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"

#include <utility>
#include <vector>

int TfrmMain::LoadSettings()
{
    // A first start reads the starting settings that the package provides.
    const TMemIniFile ini(SettingsLocation::StartingSettingsPath(FSettingsPath));
    const SSettings settings = SettingsFile::ReadSettings(ini);
    FUi->cboConstant->setCurrentIndex(settings.Constant);
    FUi->chkAlarm->setChecked(settings.Alarm);
    FUi->txtAlarm->setText(settings.Time);
    FUi->txtAlarmFile->setText(settings.File);
    FUi->txtWelcome->setText(settings.Welcome);
    FUi->chkPopups->setChecked(settings.Popup);
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        Slot(number)->setCurrentIndex(settings.Slots[number]);
    LoadEvents(ini);
    // SaveSettings stores 0 when the window was in the tray and 1 otherwise; the value goes back
    // to the caller, and nothing is shown or hidden here.
    return settings.State;
}

void TfrmMain::SaveSettings()
{
    // Saving goes to FSettingsPath even when loading took the starting settings from elsewhere.
    TMemIniFile ini(FSettingsPath);
    SSettings settings;
    settings.Constant = FUi->cboConstant->currentIndex();
    settings.Popup = FUi->chkPopups->isChecked();
    settings.Alarm = FUi->chkAlarm->isChecked();
    settings.Time = FUi->txtAlarm->text();
    settings.File = FUi->txtAlarmFile->text();
    settings.Welcome = FUi->txtWelcome->text();
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        settings.Slots[number] = Slot(number)->currentIndex();
    settings.State = FTray.isActive() ? 0 : 1;
    SettingsFile::WriteSettings(ini, settings);
    SaveEvents(ini);
    // The values above are held in memory until this call writes them out, so it has to come after
    // both the settings and the events.
    ini.UpdateFile();
}

void TfrmMain::LoadEvents(const TMemIniFile& ini)
{
    std::vector<std::pair<QString, SEVENT*>> items;
    // The loop variable refers to an element of a temporary list, so each event gets a heap copy
    // whose pointer the list row can keep.
    for (const SEVENT& loaded : SettingsFile::ReadEvents(ini))
        items.emplace_back(EventItemText(loaded), new SEVENT(loaded));
    EventList::AddAll(*FUi->lstEvents, std::move(items));
    if (FUi->lstEvents->count() > 0) {
        EventList::Select(*FUi->lstEvents, 0);
        // Called directly so that the fields and FCurEvent match the first row; with no events
        // both stay as they were.
        lstEventsClick();
    }
}

void TfrmMain::SaveEvents(TMemIniFile& ini)
{
    // Text still in the fields belongs in the file too. This comes before the loop because a
    // commit can reorder the rows being copied.
    CommitEvent();
    std::vector<SEVENT> events;
    for (int row = 0; row < FUi->lstEvents->count(); ++row)
        events.push_back(*EventList::EventAt(*FUi->lstEvents, row));
    SettingsFile::WriteEvents(ini, events);
}
