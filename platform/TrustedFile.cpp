#include "TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

class Descriptor {
public:
    explicit Descriptor(int fd)
        : FFd(fd)
    {
    }
    ~Descriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return FFd; }

private:
    int FFd;
};

// A user private group (the group named after the user, with no other
// members), as systems with umask 002 give every account.
bool IsPrivateGroup(gid_t group)
{
    const passwd* user = ::getpwuid(::geteuid());
    const struct group* entry = ::getgrgid(group);
    if (!user || !entry || user->pw_gid != group || qstrcmp(user->pw_name, entry->gr_name) != 0)
        return false;
    for (char** member = entry->gr_mem; member && *member; ++member) {
        if (qstrcmp(*member, user->pw_name) != 0)
            return false;
    }
    return true;
}

QStringList Components(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

namespace TrustedFile {

bool IsTrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

QString ResolveLinks(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // Walked one name at a time from the root: a link in any folder on the
    // way leads elsewhere as surely as one in the last name.
    QStringList remaining = Components(QFileInfo(path).absoluteFilePath());
    QString resolved;
    int links = 0;
    while (!remaining.isEmpty()) {
        const QString name = remaining.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            resolved = resolved.section(QLatin1Char('/'), 0, -2);
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(next);
        struct stat info {};
        if (::lstat(encoded.constData(), &info) != 0) {
            // Nothing there (yet): the rest of the path is as it was given.
            resolved = next;
            for (const QString& rest : remaining)
                resolved += QLatin1Char('/') + rest;
            return QDir::cleanPath(resolved);
        }
        if (!S_ISLNK(info.st_mode)) {
            resolved = next;
            continue;
        }
        if (!IsTrustedOwner(info.st_uid) || ++links > MaxLinks)
            return QString();
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = ::readlink(encoded.constData(), target.data(), static_cast<size_t>(target.size()));
        if (size <= 0 || size >= target.size())
            return QString();
        target.truncate(size);
        const QString text = QFile::decodeName(target);
        if (text.startsWith(QLatin1Char('/')))
            resolved.clear();
        remaining = Components(text) + remaining;
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

bool IsClosedToOthers(const QString& folder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || !IsTrustedOwner(info.st_uid))
        return false;
    if (info.st_mode & S_IWOTH)
        return false;
    return !(info.st_mode & S_IWGRP) || IsPrivateGroup(info.st_gid);
}

ReadResult Read(const QString& path, qint64 maxSize, QByteArray& bytes)
{
    bytes.clear();
    const QString target = ResolveLinks(path);
    if (target.isEmpty())
        return ReadResult::Refused;
    // Without O_NONBLOCK a FIFO would wait here for a writer; O_NOFOLLOW keeps
    // a link swapped in since the check from being followed.
    const Descriptor file(
        ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        // ENOTDIR: a file where a folder on the way should be; nothing is there.
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Refused;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize)
        return ReadResult::Refused;
    // The size is only a hint (a file in /proc says 0, a file may grow while
    // it is read): one byte beyond the limit shows that it is too long.
    const qint64 limit = maxSize + 1;
    bytes.resize(std::min(limit, std::max<qint64>(info.st_size, 4096) + 1));
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done == limit)
                break;
            bytes.resize(std::min(limit, done * 2));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            bytes.clear();
            return ReadResult::Refused;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (done > maxSize) {
        bytes.clear();
        return ReadResult::Refused;
    }
    bytes.truncate(done);
    return ReadResult::Read;
}

} // namespace TrustedFile
