#include "FileSystem.h"

#include "FoldedName.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

bool PathExists(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// Looks a path up component by component without regard to case. A
// component spelt exactly as it exists is taken as it is; otherwise every
// case-insensitive match is tried in turn, so that of two folders differing
// only in case the one that holds the rest of the path is found. Many
// spellings may lead to one folder (links, or "a/../A"): each folder is read
// once, and a folder that cannot hold the rest of the path is not tried
// again, so the search costs what the names it reads cost.
class CaseInsensitiveSearch {
public:
    CaseInsensitiveSearch(const QStringList& components, bool trailingSlash)
        : FComponents(components)
        , FTrailingSlash(trailingSlash)
    {
    }

    // prefix is "" for the current directory or ends with "/".
    bool ResolveFrom(const QString& prefix, int index, QString& result)
    {
        if (index == FComponents.size()) {
            result = prefix;
            if (!FTrailingSlash && result.endsWith(QLatin1Char('/')) && result.size() > 1)
                result.chop(1);
            return true;
        }
        const QString& name = FComponents[index];
        if (PathExists(prefix + name))
            return ResolveFrom(prefix + name + QLatin1Char('/'), index + 1, result);
        struct stat info;
        if (::stat(prefix.isEmpty() ? "." : QFile::encodeName(prefix).constData(), &info) != 0)
            return false;
        const Visit visit{info.st_dev, info.st_ino, index};
        if (!FTried.insert(visit).second)
            return false;
        for (const QString& match : Matches(prefix, visit, name)) {
            if (ResolveFrom(prefix + match + QLatin1Char('/'), index + 1, result))
                return true;
        }
        return false;
    }

private:
    using Visit = std::tuple<dev_t, ino_t, int>;

    // The names in the folder that equal name without regard to case, in a
    // fixed order so that the same path always resolves to the same file.
    QStringList Matches(const QString& prefix, const Visit& visit, const QString& name)
    {
        const QByteArray encodedName = QFile::encodeName(name);
        const std::string folded = FoldedName(encodedName.constData());
        QStringList matches;
        for (const auto& [entryFolded, entryName] : Listing(prefix, visit)) {
            if (entryFolded == folded)
                matches.append(entryName);
        }
        matches.sort();
        return matches;
    }

    // Every name in the folder with its folded form.
    const std::vector<std::pair<std::string, QString>>& Listing(const QString& prefix, const Visit& visit)
    {
        const auto folder = std::make_pair(std::get<0>(visit), std::get<1>(visit));
        auto [listing, unread] = FListings.try_emplace(folder);
        if (!unread)
            return listing->second;
        DIR* dir = ::opendir(prefix.isEmpty() ? "." : QFile::encodeName(prefix).constData());
        if (!dir)
            return listing->second;
        while (const dirent* entry = ::readdir(dir))
            listing->second.emplace_back(FoldedName(entry->d_name), QFile::decodeName(entry->d_name));
        ::closedir(dir);
        return listing->second;
    }

    const QStringList& FComponents;
    const bool FTrailingSlash;
    std::set<Visit> FTried;
    std::map<std::pair<dev_t, ino_t>, std::vector<std::pair<std::string, QString>>> FListings;
};

} // namespace

QString ResolvePath(const QString& path)
{
    // A real name may hold a "\": the spelling as given comes first.
    if (path.isEmpty() || PathExists(path))
        return path;
    QString converted = path;
    converted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (converted != path && PathExists(converted))
        return converted;

    const bool absolute = converted.startsWith(QLatin1Char('/'));
    const bool trailingSlash = converted.endsWith(QLatin1Char('/'));
    const QStringList components = converted.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved;
    CaseInsensitiveSearch search(components, trailingSlash);
    if (search.ResolveFrom(absolute ? QStringLiteral("/") : QString(), 0, resolved))
        return resolved;
    return converted;
}

QString ExistingFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    struct stat info;
    // The exact spelling is the common case; only a miss costs directory reads.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return S_ISREG(info.st_mode) ? path : QString();
    const QString resolved = ResolvePath(path);
    return ::stat(QFile::encodeName(resolved).constData(), &info) == 0 && S_ISREG(info.st_mode) ? resolved : QString();
}

QString ExeName()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ExtractFilePath(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(separator + 1);
}

bool SetCurrentDirectory(const QString& path)
{
    return ::chdir(QFile::encodeName(ResolvePath(path)).constData()) == 0;
}

} // namespace FileSystem
