#pragma once

#include <QString>
#include <QStringList>

// Copies a folder of the user's recordings into their voice layer: only WAV
// files that decode whole and carry a name the clock asks for. Every file is
// checked before anything is copied, and the files are staged beside their
// places and renamed into them together, so the layer never holds half a file
// or half an installation.
class VoiceInstaller {
public:
    struct Outcome {
        QStringList installed; // the library's names, with the file's own spelling when it differs
        QStringList skipped;   // "file (reason)"
        QStringList notes;     // files installed in another format than the installed words
        QStringList changes;   // with trimming: what was done to each file
        QString error;         // why nothing was installed, if the copy itself failed
    };

    // installedLibrary: the library beside the executable, whose formats the
    // new files are compared with. With trim, each copy has the silence at
    // its ends shortened, its edges faded and its level set to the library's,
    // as the library's own words have; the user's files stay as they are.
    static Outcome Install(const QString& source, const QString& layer, const QString& installedLibrary,
                           bool trim = false);
};
