#pragma once

#include <QString>

// «Тихие часы: с ЧЧ:ММ до ЧЧ:ММ»: the local minutes of the day from the
// first time up to, not including, the second, across midnight when the
// second comes first. A range of zero length holds no minute: quiet for the
// whole day is what unticking the interval is for.
class QuietHours {
public:
    QuietHours() = default; // none: no minute is quiet
    QuietHours(int fromMinuteOfDay, int toMinuteOfDay);
    // The times as the fields hold them ("23:00", " 7:00"); a time that is
    // not one makes no range.
    static QuietHours FromTexts(const QString& from, const QString& to);

    bool Contains(int minuteOfDay) const;

    // Minute of day of a time written "hh:nn" or "h:nn", with blanks where a
    // masked field leaves an hour digit out; -1 for any other text.
    static int MinuteOfDay(const QString& text);

private:
    int FFrom = 0;
    int FTo = 0;
};

// When the clock keeps quiet, as its settings and the desktop say.
struct SQuiet {
    QuietHours Hours;         // none while «Тихие часы» is unticked
    bool DesktopAsks = false; // the desktop's switch is on and the clock follows it
    bool RemindersSilent = false; // «и напоминания без звука», in quiet hours and while the desktop asks
    bool Muted = false;           // «Без звука» in the tray menu
};
