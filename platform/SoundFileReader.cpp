#include "SoundFileReader.h"

#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

SoundFileReader::SoundFileReader(const QString& path)
{
    // Only regular files: opening a named pipe would wait for a writer, and
    // a folder or a device is no sound either.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    SF_INFO info {};
    FFile = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    if (!FFile)
        return;   // sf_open_fd has closed the descriptor
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(FFile);
        FFile = nullptr;
        return;
    }
    FRate = info.samplerate;
    FChannels = info.channels;
    FFrames = info.frames;
}

SoundFileReader::~SoundFileReader()
{
    if (FFile)
        sf_close(FFile);
}

int64_t SoundFileReader::read(float* buffer, int64_t frames)
{
    if (!FFile)
        return 0;
    const sf_count_t got = sf_readf_float(FFile, buffer, frames);
    return got > 0 ? got : 0;
}
