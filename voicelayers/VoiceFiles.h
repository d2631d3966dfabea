#pragma once

#include <QString>
#include <QStringList>

// Every file name the program asks for in the voice library, and how a name
// becomes the relative path the Playlist holds.
namespace VoiceFiles {

// "voicelib": the library's folder beside the executable.
QString FolderName();

// "voicelib\" + name: relative to the executable's folder, "\" as separator.
QString Path(const QString& name);

// The name in a path spelt as Path() spells it, whatever the case of the
// folder (chimes arrive upper-cased); empty for any other path.
QString NameInPath(const QString& path);

// The 84 fixed names: today, now, cardinals, feminine one and two, day
// ordinals, hour and minute words, weekdays, months and the ten chimes.
QStringList FixedNames();

// The library's chimes, bell0 .. bell9.
constexpr int ChimeCount = 10;

// "bell" + the chime's number (0 to ChimeCount - 1) + ".wav".
QString ChimeName(int chime);

// "y" + the year in four digits + ".wav".
QString YearName(int year);

// FixedNames() followed by YearName(firstYear) .. YearName(lastYear).
QStringList AllNames(int firstYear, int lastYear);

// A number said as it is right before the word for minutes ("пять" in "пять
// минут": longer, its end released): "c" + the number + "m.wav", for 0, 3 to
// 20, 30, 40 and 50. A library need not hold them: where none is found, the
// number's own file plays (StandInFor), and a user's own recording of the
// number is played over the library's minute file.
QString MinuteName(int number);
QStringList MinuteNames();
// The word for now as it is said right before the hour (its pitch and its
// end lead into that number): "now" + the hour, 0 to 23, + ".wav". Optional
// as the minute names are: now.wav stands in.
QString NowName(int hour);
QStringList NowNames();
// The optional names said for one place, MinuteNames() and NowNames().
QStringList PlaceNames();
// The file that plays where `name` is missing: the number's for a minute
// name, now.wav for a name of NowNames(), in the case given; empty for any other name.
QString StandInFor(const QString& name);

// A name the program may ask for, in any case: a fixed name, a place name or any year's.
bool IsLibraryName(const QString& name);

} // namespace VoiceFiles
