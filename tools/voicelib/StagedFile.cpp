/*
 * Prepares a file out of sight and then gives it its name in one step. The constructor opens it
 * nameless or, where that is not supported, hidden; the caller writes through the descriptor,
 * calls seal() and then putInPlace(). FNamed records whether the hidden name exists at the moment,
 * which decides whether the destructor has something to unlink.
 */
#include "StagedFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString StagedSuffix = QStringLiteral(".staged");

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray Name(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

StagedFile::StagedFile(const QString& folder, const QString& name)
    : FFolder(folder)
    , FName(name)
{
    FDescriptor = ::open(Name(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FDescriptor >= 0)
        return;
    // EOPNOTSUPP, EISDIR or EINVAL: a file system (NFS, say) without nameless files.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        FError = SystemError();
        return;
    }
    ::unlink(Name(hiddenPath()).constData());
    // With O_EXCL the open fails if the name exists again after the unlink, so the file is one
    // that this object made.
    FDescriptor = ::open(Name(hiddenPath()).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (FDescriptor < 0)
        FError = SystemError();
    FNamed = FDescriptor >= 0;
}

StagedFile::~StagedFile()
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    if (FNamed)
        ::unlink(Name(hiddenPath()).constData());
}

QString StagedFile::hiddenPath() const
{
    return FFolder + QStringLiteral("/.") + FName + QLatin1Char('.') + QString::number(::getpid()) + StagedSuffix;
}

bool StagedFile::seal(QString& error)
{
    // The umask can only be read by setting it, so it is put back at once. A umask of 022 turns
    // 0666 into 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(FDescriptor, 0666 & ~mask) != 0 || ::fsync(FDescriptor) != 0) {
        error = SystemError();
        return false;
    }
    return true;
}

bool StagedFile::putInPlace(QString& error)
{
    const QByteArray hidden = Name(hiddenPath());
    if (!FNamed) {
        // A nameless file takes a name only through a new link: the hidden
        // one for the moment of the rename, as rename() cannot replace with it.
        ::unlink(hidden.constData());
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(FDescriptor);
        // Linking by descriptor alone needs a capability that ordinary users lack; the link
        // through /proc works without it.
        if (::linkat(FDescriptor, "", AT_FDCWD, hidden.constData(), AT_EMPTY_PATH) != 0
            && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, hidden.constData(), AT_SYMLINK_FOLLOW) != 0) {
            error = SystemError();
            return false;
        }
        FNamed = true;
    }
    if (::rename(hidden.constData(), Name(FFolder + QLatin1Char('/') + FName).constData()) != 0) {
        error = SystemError();
        return false;
    }
    // The hidden name went with the rename, so the destructor has nothing left to unlink.
    FNamed = false;
    return true;
}

void StagedFile::removeStale(const QString& folder)
{
    static const QRegularExpression staged(QStringLiteral("^\\..+\\.(\\d+)\\.staged$"));
    QDir dir(folder);
    for (const QString& entry :
         dir.entryList({QLatin1Char('*') + StagedSuffix}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = staged.match(entry);
        bool isNumber = false;
        const qint64 pid = match.captured(1).toLongLong(&isNumber);
        // Signal 0 only asks whether the process exists. ESRCH says that it has gone; EPERM would
        // mean that it runs under another user, so its file stays.
        if (match.hasMatch() && isNumber && pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0
            && errno == ESRCH)
            dir.remove(entry);
    }
}
