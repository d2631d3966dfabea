#pragma once

#include "DateTime.h"

#include <QString>
#include <QStringList>

// Turns an announcement into a Playlist of voice files.
//
// tokens[0] is the moment as "dd.mm.yyyy hh:nn:ss"; the further items are the
// phrase tokens TODAY, NOW, YEAR, MONTH, DAY, WEEKDAY, HOUR, MINUTE in speaking
// order (any case), empty items (skipped) or paths passed through upper-cased.
// Every item is upper-cased in place. Returns false, leaving output as it was,
// when the list is empty or tokens[0] is not a valid moment in that layout.
bool ExpandTokens(QStringList& tokens, QString& output);

// Playlist fragments: one or more pieces, each "|" + "voicelib\" + file name.
QString HourToFiles(TDateTime moment);
QString MinuteToFiles(TDateTime moment);
QString DayToFiles(TDateTime moment);
QString WeekdayToFiles(TDateTime moment);
QString MonthToFiles(TDateTime moment);
QString YearToFiles(TDateTime moment);
