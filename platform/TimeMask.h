#pragma once

#include <QString>

// The text rules of the time fields' edit mask "!90:00;1;_": an optional hour
// digit held as a leading blank, a required hour digit, the literal ":" and
// two required minute digits. Unfilled positions read as blanks, so the
// empty field reads "  :  " and a one-digit hour " 7:30". The masked field
// (MaskEdit) and the clock's settings, which keep the alarm time as the
// field would hold it, both follow them.
namespace TimeMask {

// A time of a one-digit hour, with its blank before or after the digit or
// none (" 7:30", "7 :30", "7:30", as typed or written by hand), with the
// hour's 0: "07:30". Any other text as it is.
QString Normalized(const QString& text);

// text, normalised, is a time of day "HH:MM": hour 00-23, minute 00-59.
bool IsTimeOfDay(const QString& text);

// What the field holds once text is set into it: Normalized(text) fitted
// into the mask's five positions as the mask fits a text (a character that
// no position takes is skipped, a ":" met early jumps to the literal, the
// rest is cut), unfilled positions blank.
QString Fitted(const QString& text);

} // namespace TimeMask
