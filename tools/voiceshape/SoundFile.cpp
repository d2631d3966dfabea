/*
 * Both constructors arrive at a descriptor of the object's own and hand it to open(), which checks
 * kind and size on that descriptor before libsndfile reads from it. A failure leaves FFile null
 * and a message in FError.
 */
#include "SoundFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SoundFile::SoundFile(const QString& path)
{
    // O_NONBLOCK keeps a named pipe from blocking here, before open() can turn it down.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    open(descriptor);
}

SoundFile::SoundFile(int descriptor)
{
    // A duplicate shares its offset with the original, so the lseek below moves the caller's read
    // position too.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        if (own >= 0)
            ::close(own);
        return;
    }
    open(own);
}

void SoundFile::open(int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        FError = QStringLiteral("not a regular file");
        return;
    }
    if (status.st_size > kLargestFile) {
        ::close(descriptor);
        FError = QStringLiteral("%1 bytes, more than any word (%2 MiB at most)")
                     .arg(qint64(status.st_size))
                     .arg(kLargestFile >> 20);
        return;
    }
    // SF_TRUE hands the descriptor over, so sf_close closes it as well.
    FFile = sf_open_fd(descriptor, SFM_READ, &FInfo, SF_TRUE);
    if (!FFile) {
        FError = QString::fromUtf8(sf_strerror(nullptr)); // sf_open_fd has closed the descriptor
        return;
    }
    if (FInfo.samplerate <= 0 || FInfo.channels <= 0) {
        sf_close(FFile);
        FFile = nullptr;
        FError = QStringLiteral("no sample rate or no channels");
    }
}

SoundFile::~SoundFile()
{
    if (FFile)
        sf_close(FFile);
}
