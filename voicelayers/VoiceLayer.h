#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// One folder of voice files, searched by name without regard to case, as the
// file layer searches. The exact spelling costs two stat()s; a name found only
// in another case, or not at all, is looked up in a listing of the folder,
// which is kept and read again only when the folder changes, so that a file
// the user has just added is still found.
//
// Not locked: the owner serialises the calls.
class VoiceLayer {
public:
    enum class State { Missing, Unreadable, Listed };

    // Far longer than any file system's timestamp tick; see FListingTrusted.
    static constexpr std::chrono::milliseconds TrustAfter{2000};

    explicit VoiceLayer(const QString& folder, std::chrono::milliseconds trustAfter = TrustAfter);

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
    struct Entry {
        std::string folded; // the key names are compared by
        std::string name;   // as the folder spells it
        bool operator<(const Entry& other) const;
    };

    bool StatFolder(Stamp& stamp); // false, and nothing listed, when the folder is not there
    void Refresh(const Stamp& stamp);
    void ReadListing(const Stamp& stamp);

    QString FFolder;
    QByteArray FEncodedFolder;
    std::chrono::milliseconds FTrustAfter;
    State FState = State::Missing;
    Stamp FStamp;
    // A folder's times may tick coarsely, so a name added in the same tick
    // as the listing was read leaves the stamp as it was: a listing is kept
    // only once the folder's times are FTrustAfter behind the moment it was
    // read, or (for clocks that disagree) it was read that long after the
    // stamp was first seen.
    std::chrono::steady_clock::time_point FStampSeen;
    bool FListingTrusted = false;
    std::vector<Entry> FEntries; // sorted
};
