#pragma once

#include <QString>
#include <QStringList>

class VoiceLayers;

// Checks a voice library as the clock plays it: every expected file present
// in one of the layers, decodable by libsndfile, and all in the sample format
// most of them share; and how each word's edges will join its neighbours.
class LibraryCheck {
public:
    struct Result {
        QStringList problems; // one line each: unreadable folder, missing, undecodable, other format
        QStringList origins;  // "name from folder" for each file that a layer above the last gives
        QStringList edges;    // words that start or end abruptly or with long silence: they click or pause when joined
        QString format;       // the majority format, described; empty if no file decodes
        int checked = 0;
        bool ok() const { return problems.isEmpty(); }
    };

    // The last layer is the library itself; those above it replace its files.
    static Result Run(VoiceLayers& layers, const QStringList& names);
};
