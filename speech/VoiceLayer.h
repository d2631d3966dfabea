#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <ctime>
#include <sys/types.h>

// One folder of voice files, searched by name without regard to case, as the
// file layer searches. Its listing is kept between lookups and read again only
// when the folder changes, so that a lookup costs one stat() of the folder
// and a file the user has just added is still found.
//
// Not locked: the owner serialises the calls.
class VoiceLayer {
public:
    enum class State { Missing, Unreadable, Listed };

    explicit VoiceLayer(const QString& folder);

    const QString& Folder() const { return FFolder; }

    // The full path of the readable regular file called name: the exact
    // spelling when the folder holds it, else the first case-insensitive
    // match in sorted order; empty when there is none.
    QString Find(const QString& name);

    // What the folder is now: not there, there but not listable, or listed.
    State Look();

private:
    // What changes whenever a name in the folder, or the folder itself, does.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& other) const;
    };

    void ReadListing();

    QString FFolder;
    QByteArray FEncodedFolder;
    State FState = State::Missing;
    Stamp FStamp;
    // A folder's times tick coarsely, so a name added in the same tick as
    // the listing leaves the stamp unchanged: a listing counts only once it
    // was read well after the stamp was first seen.
    std::chrono::steady_clock::time_point FStampSeen;
    bool FListingTrusted = false;
    QHash<QString, QStringList> FSpellings;  // case-folded name -> names in the folder, sorted
};
