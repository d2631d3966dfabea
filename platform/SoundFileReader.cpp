/*
 * Opens a sound file by path or from a caller's descriptor and hands out its samples as floats.
 * Both constructors end in open(), which checks the descriptor, gives it to libsndfile and copies
 * the header's values. A failure throws nothing: FFile stays null, FError holds the reason, and
 * read() then yields 0.
 */
#include "SoundFileReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

SoundFileReader::SoundFileReader(const QString& path, int64_t largestBytes)
{
    // O_NONBLOCK lets a named pipe open at once without a writer, so that fstat in open() can turn
    // it down.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    open(descriptor, largestBytes);
}

SoundFileReader::SoundFileReader(int descriptor, int64_t largestBytes)
{
    // The duplicate shares its file offset with the caller's descriptor, so the rewind and later
    // reads move the caller's position too.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        if (own >= 0)
            ::close(own);
        return;
    }
    open(own, largestBytes);
}

void SoundFileReader::open(int descriptor, int64_t largestBytes)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        FError = QStringLiteral("not a regular file");
        return;
    }
    if (largestBytes != AnySize && status.st_size > largestBytes) {
        ::close(descriptor);
        FError = QStringLiteral("%1 bytes, more than any word (%2 MiB at most)")
                     .arg(int64_t(status.st_size))
                     .arg(largestBytes >> 20);
        return;
    }
    // Zeroed because libsndfile wants format 0 when reading. SF_TRUE hands over the descriptor, so
    // nothing below may close it directly.
    SF_INFO info {};
    FFile = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    if (!FFile) {
        FError = QString::fromUtf8(sf_strerror(nullptr)); // sf_open_fd has closed the descriptor
        return;
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(FFile);
        FFile = nullptr;
        FError = QStringLiteral("no sample rate or no channels");
        return;
    }
    FRate = info.samplerate;
    FChannels = info.channels;
    FFormat = info.format;
    FFrames = info.frames;
}

SoundFileReader::~SoundFileReader()
{
    if (FFile)
        sf_close(FFile);
}

// buffer must hold frames * FChannels floats: 1024 stereo frames fill 2048.
int64_t SoundFileReader::read(float* buffer, int64_t frames)
{
    if (!FFile)
        return 0;
    const sf_count_t got = sf_readf_float(FFile, buffer, frames);
    return got > 0 ? got : 0;
}

QString SoundFileReader::decodingError() const
{
    if (!FFile || sf_error(FFile) == SF_ERR_NO_ERROR)
        return QString();
    return QString::fromUtf8(sf_strerror(FFile));
}
