#include "SoundFileReader.h"

#include <QFile>

#include <sndfile.h>

SoundFileReader::SoundFileReader(const QString& path)
{
    SF_INFO info {};
    const QByteArray name = QFile::encodeName(path);
    file_ = sf_open(name.constData(), SFM_READ, &info);
    if (file_ && (info.samplerate <= 0 || info.channels <= 0)) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (file_) {
        rate_ = info.samplerate;
        channels_ = info.channels;
    }
}

SoundFileReader::~SoundFileReader()
{
    if (file_)
        sf_close(file_);
}

int64_t SoundFileReader::read(float* buffer, int64_t frames)
{
    if (!file_)
        return 0;
    const sf_count_t got = sf_readf_float(file_, buffer, frames);
    return got > 0 ? got : 0;
}
