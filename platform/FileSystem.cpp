#include "FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

bool PathExists(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool IsAscii(const char* text)
{
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

// The names in folder that equal name without regard to case, in a fixed
// order so that the same path always resolves to the same file.
QStringList CaseInsensitiveMatches(const QString& folder, const QString& name)
{
    QStringList matches;
    DIR* dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (!dir)
        return matches;
    const QByteArray encodedName = QFile::encodeName(name);
    const bool asciiName = IsAscii(encodedName.constData());
    while (const dirent* entry = ::readdir(dir)) {
        // Most names are ASCII; comparing their bytes saves decoding every entry.
        if (asciiName && IsAscii(entry->d_name)) {
            if (::strcasecmp(entry->d_name, encodedName.constData()) == 0)
                matches.append(QString::fromLatin1(entry->d_name));
            continue;
        }
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            matches.append(entryName);
    }
    ::closedir(dir);
    matches.sort();
    return matches;
}

// Resolves components[index...] below prefix (which is "" for the current
// directory or ends with "/"). A component spelt exactly as it exists is
// taken as it is; otherwise every case-insensitive match is tried in turn,
// so that of two folders differing only in case the one that holds the rest
// of the path is found.
bool ResolveFrom(const QString& prefix, const QStringList& components, int index, bool trailingSlash,
                 QString& result)
{
    if (index == components.size()) {
        result = prefix;
        if (!trailingSlash && result.endsWith(QLatin1Char('/')) && result.size() > 1)
            result.chop(1);
        return true;
    }
    const QString& name = components[index];
    if (PathExists(prefix + name))
        return ResolveFrom(prefix + name + QLatin1Char('/'), components, index + 1, trailingSlash, result);
    for (const QString& match : CaseInsensitiveMatches(prefix, name)) {
        if (ResolveFrom(prefix + match + QLatin1Char('/'), components, index + 1, trailingSlash, result))
            return true;
    }
    return false;
}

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
    if (ResolveFrom(absolute ? QStringLiteral("/") : QString(), components, 0, trailingSlash, resolved))
        return resolved;
    return converted;
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info;
    // The exact spelling is the common case; only a miss costs directory reads.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return S_ISREG(info.st_mode);
    return ::stat(QFile::encodeName(ResolvePath(path)).constData(), &info) == 0 && S_ISREG(info.st_mode);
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
