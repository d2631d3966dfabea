#pragma once

#include <QString>
#include <QStringList>

// Every file name the program asks for in the voice library, and how a name
// becomes the relative path the Playlist holds.
namespace VoiceFiles {

// "voicelib\" + name: relative to the executable's folder, "\" as separator.
QString Path(const QString& name);

// The 84 fixed names: today, now, cardinals, feminine one and two, day
// ordinals, hour and minute words, weekdays, months and the ten chimes.
QStringList FixedNames();

// "y" + the year in four digits + ".wav".
QString YearName(int year);

// FixedNames() followed by YearName(firstYear) .. YearName(lastYear).
QStringList AllNames(int firstYear, int lastYear);

} // namespace VoiceFiles
