#include "TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

bool TrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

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

} // namespace

namespace TrustedFile {

QString ResolveLinks(const QString& path)
{
    QString current = path;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        const QByteArray name = QFile::encodeName(current);
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        if (!TrustedOwner(info.st_uid))
            return QString();
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()));
        if (size <= 0 || size >= target.size())
            return QString();
        target.truncate(size);
        const QString next = QFile::decodeName(target);
        current = QDir::cleanPath(
            QDir::isAbsolutePath(next) ? next : QFileInfo(current).absolutePath() + QLatin1Char('/') + next);
    }
    return QString();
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
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Refused;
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
