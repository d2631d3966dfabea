#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class PhraseTable;

// Picks, of the takes of each word (the word cut out of several sentences),
// the one that sounds most like the word does in all of them: the medoid
// under a distance of mel cepstra after alignment, pitch at the word's two
// edges, the hiss of its last sound and length, every role the word plays
// (the word that follows it: «часов», «минут», …) counting alike. With it come the level the word has in those
// sentences, and for a word that starts with a voiceless stop the closure they give it.
// Last, each kept take's two edges are levelled apart (JoinSteps), so that
// the joins step in level as the sentences do.
namespace TakeChooser {

struct Take {
    QString name;              // the file, without .wav
    QString wave;              // the sentence
    double start = 0, end = 0; // the word in it, seconds
    QString next;              // the file after it there: the role the word plays
};

struct Choice {
    Take take;
    double leadSeconds = -1; // the silence to keep before the word; below 0: the usual
    double gainDb = 0;       // what brings the take to the word's level in the sentences
    // On top of gainDb, at its start and its end: the level steps to its
    // neighbours as the sentences make them (WordShaper::ApplyEdgeGains).
    double startDb = 0, endDb = 0;
    QString why;             // one line on how it compared
    QStringList tried;       // every take tried: its sentence and its scores
};

// takes: several per name, in any order; names keep the order they first
// appear in. keptTrailing: the silence each word keeps at its end, which the
// next word's lead need not repeat. A place name (VoiceFiles::PlaceNames)
// whose best take is not clearly closer to its sentences than the number's
// own goes to dropped, not into the result: the number stands in for it.
// Returns nothing and sets error when a sentence cannot be read.
std::vector<Choice> Choose(const PhraseTable& table, const std::vector<Take>& takes, double keptTrailing,
                           std::vector<Choice>& dropped, QString& error);

} // namespace TakeChooser
