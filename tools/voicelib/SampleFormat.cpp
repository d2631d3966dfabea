#include "SampleFormat.h"

#include "SoundFile.h"

#include <QFile>
#include <QtEndian>

#include <sndfile.h>

#include <tuple>
#include <vector>

namespace {

QString FormatName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || !info.name)
        return QStringLiteral("format 0x%1").arg(format, 0, 16);
    return QString::fromUtf8(info.name);
}

quint32 Size(const char* bytes, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
}

// libsndfile plays a WAV file whose data chunk is cut short as far as it
// goes; such a file is damaged all the same, so the chunk is measured here.
// An unknown length (0xFFFFFFFF, written by programs that stream) is no damage.
bool DataChunkComplete(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12)
        return true;
    const bool bigEndian = riff.startsWith("RIFX");
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return true;
        const quint32 size = Size(header.constData() + 4, bigEndian);
        if (header.startsWith("data")) {
            const qint64 available = file.size() - file.pos();
            if (size != 0xFFFFFFFFu && qint64(size) > available) {
                error = QStringLiteral("data cut off after %1 of %2 bytes").arg(available).arg(size);
                return false;
            }
            return true;
        }
        if (!file.seek(file.pos() + qint64(size) + (size & 1)))
            return true;
    }
}

} // namespace

std::optional<SampleFormat> SampleFormat::Decode(const QString& path, QString& error)
{
    SoundFile sound(path);
    if (!sound.isOpen()) {
        error = sound.error();
        return std::nullopt;
    }
    const SF_INFO info = sound.info();
    std::vector<float> buffer(4096 * size_t(info.channels));
    sf_count_t frames = 0;
    for (sf_count_t n; (n = sf_readf_float(sound.handle(), buffer.data(), 4096)) > 0;)
        frames += n;
    const int status = sf_error(sound.handle());
    if (status != SF_ERR_NO_ERROR) {
        error = QString::fromUtf8(sf_error_number(status));
        return std::nullopt;
    }
    if (info.frames <= 0 || frames == 0) {
        error = QStringLiteral("no audio");
        return std::nullopt;
    }
    if (frames != info.frames) {
        error = QStringLiteral("%1 of %2 frames readable").arg(frames).arg(info.frames);
        return std::nullopt;
    }
    const SampleFormat format{info.samplerate, info.channels, info.format};
    if (format.IsWav() && !DataChunkComplete(path, error))
        return std::nullopt;
    return format;
}

bool SampleFormat::IsWav() const
{
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

QString SampleFormat::Container() const
{
    return FormatName(format & SF_FORMAT_TYPEMASK);
}

QString SampleFormat::Describe() const
{
    return QStringLiteral("%1 Hz, %2 %3, %4, %5")
        .arg(rate)
        .arg(channels)
        .arg(channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"))
        .arg(Container())
        .arg(FormatName(format & SF_FORMAT_SUBMASK));
}

bool SampleFormat::operator<(const SampleFormat& other) const
{
    return std::tie(rate, channels, format) < std::tie(other.rate, other.channels, other.format);
}

bool SampleFormat::operator==(const SampleFormat& other) const
{
    return rate == other.rate && channels == other.channels && format == other.format;
}
