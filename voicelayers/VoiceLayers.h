#pragma once

#include "VoiceLayer.h"

#include <QString>
#include <QStringList>

#include <chrono>

#include <mutex>
#include <vector>

// The voice library as the clock plays it: the user's own recordings
// ($XDG_DATA_HOME/horalia/voicelib) over those a system adds
// ($XDG_DATA_DIRS, each + horalia/voicelib) over the library beside the
// executable. A layer may hold one word or all of them; one that is missing
// or cannot be read holds none.
//
// Safe to call from any thread.
class VoiceLayers {
public:
    // Searched in this order; the last is normally the library beside the
    // executable. A test may trust listings sooner than a real clock can.
    explicit VoiceLayers(const QStringList& layerFolders,
                         std::chrono::milliseconds trustAfter = VoiceLayer::TrustAfter);

    // From the environment, as the XDG base directory rules read it.
    static QString UserFolder();
    static QStringList LayerFolders(); // UserFolder() first, then the system's, each once
    // LayerFolders() over "voicelib" in the current directory: what the program plays from.
    static QStringList ProgramFolders();

    struct Found {
        QString path;   // empty when no layer holds the name
        int layer = -1; // index into the layer folders
    };
    Found Find(const QString& name);

    // What to open for a Playlist entry: a library path ("voicelib\name")
    // that some layer holds becomes that file's path (for a minute name, the
    // number's own file where no layer above holds the minute name);
    // anything else, the user's own sound files included, comes back as it is.
    QString Locate(const QString& entry);
    // The regular file a Playlist entry plays, found as Locate finds it and
    // then as the file layer does (FileSystem::ExistingFile), spelt as the
    // system spells it; empty when there is none.
    QString PlayableFile(const QString& entry);

    QStringList Folders() const;
    std::vector<VoiceLayer::State> States();

private:
    mutable std::mutex FLock;
    std::vector<VoiceLayer> FLayers;
};

// The layers in use: unless replaced, those that the environment names when
// the program first plays, over "voicelib" in the current directory (the
// executable's folder, which start-up makes current). Kept listings make the
// chimes, which arrive upper-cased, as quick to find there as the exact
// spellings.
VoiceLayers& CurrentVoiceLayers();
// nullptr puts the environment's layers back. Not owned: the caller outlives
// the replacement.
void SetVoiceLayers(VoiceLayers* layers);
