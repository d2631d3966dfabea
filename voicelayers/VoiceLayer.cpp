/*
 * Answers a name with the path of a readable file in one folder. Find and Look both stat the
 * folder first; Find then tries the exact spelling and only after that calls Refresh, which reads
 * the folder into a sorted vector when the stamp differs or the last listing is not yet trusted.
 * The rest is a binary search on folded names. StatFolder has to come first, because it supplies
 * the stamp and drops the entries of a folder that has gone.
 */
#include "VoiceLayer.h"

#include "FoldedName.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsReadableFile(const QByteArray& path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.constData(), R_OK) == 0;
}

std::chrono::nanoseconds SinceEpoch(const timespec& time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

bool OlderThan(const timespec& time, const timespec& reference, std::chrono::milliseconds margin)
{
    // Strict, so a time exactly margin behind does not count yet: with a margin of 2 s, 10.0 is
    // older than 12.1 but not than 12.0.
    return SinceEpoch(time) + margin < SinceEpoch(reference);
}

} // namespace

bool VoiceLayer::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && SameTime(modified, other.modified)
           && SameTime(changed, other.changed);
}

bool VoiceLayer::Entry::operator<(const Entry& other) const
{
    return std::tie(folded, name) < std::tie(other.folded, other.name);
}

VoiceLayer::VoiceLayer(const QString& folder, std::chrono::milliseconds trustAfter)
    : FFolder(folder)
    , FEncodedFolder(QFile::encodeName(folder))
    , FTrustAfter(trustAfter)
{
}

QString VoiceLayer::Find(const QString& name)
{
    Stamp stamp;
    if (!StatFolder(stamp))
        return QString();
    const QByteArray encodedName = QFile::encodeName(name);
    const QByteArray exact = FEncodedFolder + '/' + encodedName;
    // Tried before the listing, so a folder that may be entered but not listed still yields exact
    // spellings.
    if (IsReadableFile(exact))
        return QFile::decodeName(exact);

    Refresh(stamp);
    // The empty name sorts before every real one, so the search lands on the first entry with this
    // folded key.
    const Entry key{FoldedName(encodedName.constData()), std::string()};
    for (auto entry = std::lower_bound(FEntries.begin(), FEntries.end(), key);
         entry != FEntries.end() && entry->folded == key.folded; ++entry) {
        const QByteArray path = FEncodedFolder + '/' + QByteArray::fromStdString(entry->name);
        if (entry->name != encodedName.constData() && IsReadableFile(path))
            return QFile::decodeName(path);
    }
    return QString();
}

VoiceLayer::State VoiceLayer::Look()
{
    Stamp stamp;
    if (StatFolder(stamp))
        Refresh(stamp);
    return FState;
}

bool VoiceLayer::StatFolder(Stamp& stamp)
{
    struct stat info;
    if (::stat(FEncodedFolder.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        FState = State::Missing;
        FEntries.clear();
        return false;
    }
    stamp = {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
    return true;
}

void VoiceLayer::Refresh(const Stamp& stamp)
{
    const auto now = std::chrono::steady_clock::now();
    // A folder back from Missing starts afresh even if its stamp is the same, since StatFolder
    // emptied the listing.
    if (FState == State::Missing || !(stamp == FStamp)) {
        FStamp = stamp;
        FStampSeen = now;
        FListingTrusted = false;
    }
    if (FListingTrusted)
        return;
    ReadListing(stamp);
    timespec wallClock{};
    ::clock_gettime(CLOCK_REALTIME, &wallClock);
    FListingTrusted =
        (OlderThan(stamp.modified, wallClock, FTrustAfter) && OlderThan(stamp.changed, wallClock, FTrustAfter))
        || now - FStampSeen >= FTrustAfter;
}

void VoiceLayer::ReadListing(const Stamp& stamp)
{
    FEntries.clear();
    FStamp = stamp;
    DIR* dir = ::opendir(FEncodedFolder.constData());
    if (!dir) {
        // Kept like a listing once trusted; a chmod of the folder moves its change time and so
        // brings a new try.
        FState = State::Unreadable;
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Links and entries of unknown type are kept; Find checks the target with stat() before
        // returning it.
        if (entry->d_type != DT_DIR)
            FEntries.push_back({FoldedName(entry->d_name), entry->d_name});
    }
    ::closedir(dir);
    std::sort(FEntries.begin(), FEntries.end());
    FState = State::Listed;
}
