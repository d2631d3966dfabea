#pragma once

#include <QByteArray>

// $LANGUAGE, the user's list of languages in order of preference. Qt reads
// it more than once at start-up, each time in time quadratic in its length:
// a list of tens of thousands of entries held the start for seconds.
namespace LanguageList {

// Nobody prefers more languages than this; the rest are never reached.
constexpr int MaxEntries = 64;

// The list's first MaxEntries distinct entries, in order.
QByteArray Bounded(const QByteArray& list);

// $LANGUAGE replaced by Bounded() of itself when it is longer; before Qt reads it.
void BoundLanguageVariable();

} // namespace LanguageList
