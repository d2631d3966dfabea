#include "AtomicFile.h"

#include "TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// The rename is durable only once the folder's entry is on disk too.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A save killed half-way leaves its temporary file behind; one whose writer
// no longer runs will never be renamed, so the next save clears it away.
void RemoveStaleTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QLatin1Char('.');
    QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*-*.tmp")}, QDir::Files | QDir::Hidden)) {
        const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        bool isNumber = false;
        const qint64 pid = middle.section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            folder.remove(name);
    }
}

} // namespace

namespace AtomicFile {

bool Replace(const QString& path, const QByteArray& bytes)
{
    const QString target = TrustedFile::ResolveLinks(path);
    if (target.isEmpty())
        return false;
    const QByteArray targetName = QFile::encodeName(target);
    const QString folderPath = QFileInfo(target).absolutePath();
    const QByteArray folder = QFile::encodeName(folderPath);
    // Where another account may add or take files, the one written could be
    // swapped, and the stale temporaries cleared away could be someone else's.
    if (!TrustedFile::IsClosedToOthers(folderPath))
        return false;

    struct stat old {};
    const bool existed = ::lstat(targetName.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return false;
    // The rename would replace a file that could not be opened for writing;
    // a file without any write permission counts as read-only even for root.
    if (existed && ((old.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0))
        return false;

    RemoveStaleTemporaries(target);

    // A new file's mode comes from open() and the umask; an old file's is
    // copied once the temporary file is safely private.
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tempName = targetName + '.' + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt) + ".tmp";
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempName.constData(), targetName.constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    SyncFolder(folder);
    return true;
}

} // namespace AtomicFile
