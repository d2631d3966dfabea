#pragma once

#include "ChoiceLists.h"

#include <QString>

#include <array>

// The clock's settings as the "settings" section of the file holds them. A
// new setting is one field here, its key in SettingsFile, and the control
// that shows it.
struct SSettings {
    int Constant = 0;                                // the interval's item in ChoiceLists::IntervalTexts(), 0..15
    bool Popup = false;                              // reminder and alarm popups shown
    bool Alarm = false;                              // the daily alarm on
    QString Time = QStringLiteral("00:00");          // the alarm's time as its field holds it ("07:30", "  :  ")
    QString File;                                    // the alarm's sound file
    QString Welcome;                                 // played at start-up
    std::array<int, ChoiceLists::SlotCount> Slots{}; // the announcement's items in ChoiceLists::SlotItemTexts(), 0..18
    int State = 1;                                   // 0: the window hidden in the tray; otherwise shown

    // When the clock keeps quiet (the scheduler's SQuiet, with the desktop's word).
    bool Quiet = false;                          // «Тихие часы» on
    QString QuietFrom = QStringLiteral("23:00"); // their first minute, as its field holds it
    QString QuietTo = QStringLiteral("07:00");   // the minute they end at
    bool QuietEvents = false;                    // the reminders' sounds silent in them too
    bool DoNotDisturb = true;                    // quiet while the desktop asks not to be disturbed
    bool Mute = false;                           // «Без звука»: nothing heard that the clock says by itself

    int Voice = ChoiceLists::RecordedVoice; // the voice's item in ChoiceLists::VoiceTexts()
};
