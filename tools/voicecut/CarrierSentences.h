#pragma once

#include <QString>

#include <vector>

class PhraseTable;

// The sentences each file of the voice library is said in before it is cut
// out: whole announcements as the clock makes them, a few per hour and per
// year, so that every word stands as it stands when played and comes in
// several takes. A file that no such announcement holds is said where the
// files it stands in for are (VoiceFiles::StandInFor), or else on its own.
namespace CarrierSentences {

struct Occurrence {
    QString name;     // the file, without .wav
    QString sentence; // the words said
    int first = 1;    // the file's first word in the sentence, from 1
    int count = 1;    // and how many it says
};

// Ten minutes an hour, each minute once in every sixth hour (four hours a
// day), and three dates a year from firstYear to lastYear.
std::vector<Occurrence> For(const PhraseTable& table, int firstYear, int lastYear);

} // namespace CarrierSentences
