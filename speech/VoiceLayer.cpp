/*
 * Finds a file in one folder whatever the case of its name. Find first calls Look, which compares
 * the folder's stat data with the stored stamp and has ReadListing rebuild the table of
 * case-folded names when needed. Find then checks the candidates on disk, since the table does not
 * tell whether a file can be read.
 */
#include "VoiceLayer.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far longer than any file system's timestamp tick.
constexpr std::chrono::seconds TrustAfter{2};

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsReadableFile(const QByteArray& path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.constData(), R_OK) == 0;
}

} // namespace

bool VoiceLayer::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && SameTime(modified, other.modified)
        && SameTime(changed, other.changed);
}

VoiceLayer::VoiceLayer(const QString& folder)
    : FFolder(folder), FEncodedFolder(QFile::encodeName(folder))
{
}

QString VoiceLayer::Find(const QString& name)
{
    if (Look() != State::Listed)
        return QString();
    const auto spellings = FSpellings.constFind(name.toCaseFolded());
    if (spellings == FSpellings.constEnd())
        return QString();
    // With Now.wav and now.wav in the folder, a search for now.wav tries that one first and
    // Now.wav only if it is not readable.
    QStringList tried = *spellings;
    if (tried.removeOne(name))
        tried.prepend(name);
    for (const QString& spelling : tried) {
        const QString path = FFolder + QLatin1Char('/') + spelling;
        if (IsReadableFile(QFile::encodeName(path)))
            return path;
    }
    return QString();
}

VoiceLayer::State VoiceLayer::Look()
{
    struct stat info;
    if (::stat(FEncodedFolder.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        FState = State::Missing;
        FSpellings.clear();
        FListingTrusted = false;
        FStamp = Stamp();
        return FState;
    }
    const Stamp stamp{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
    const auto now = std::chrono::steady_clock::now();
    // Missing is also the initial state, so the first look at an existing folder takes its stamp
    // here.
    if (FState == State::Missing || !(stamp == FStamp)) {
        FStamp = stamp;
        FStampSeen = now;
        FListingTrusted = false;
    }
    if (!FListingTrusted) {
        ReadListing();
        // With a stamp first seen at 0 s, lookups at 0 s and 1 s each read the listing; one at 2.5
        // s reads it once more and keeps it until the stamp changes.
        FListingTrusted = now - FStampSeen >= TrustAfter;
    }
    return FState;
}

void VoiceLayer::ReadListing()
{
    FSpellings.clear();
    DIR* dir = ::opendir(FEncodedFolder.constData());
    if (!dir) {
        FState = State::Unreadable;
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Links and entries of unknown type stay in; IsReadableFile sorts them out when they are
        // looked up.
        if (entry->d_type == DT_DIR)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        FSpellings[name.toCaseFolded()].append(name);
    }
    ::closedir(dir);
    for (QStringList& spellings : FSpellings)
        spellings.sort();
    FState = State::Listed;
}
