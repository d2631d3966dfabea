/*
 * Works out how a sound file is stored by decoding it to its last frame instead of relying on its
 * header. The path overload of Decode opens the file and hands the descriptor to the other
 * overload, which runs DecodeFile and then, for WAV containers only, walks the chunks on that same
 * descriptor. What comes back is a plain value that can be compared, used as a map key and put
 * into words.
 */
#include "SampleFormat.h"

#include "SoundFileReader.h"
#include "WordSound.h"

#include <QFile>
#include <QtEndian>

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Asks libsndfile for the name of a container or of an encoding, so callers mask out one of the
// two first. A code without a name comes back in hexadecimal, 16 as 0x10.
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

// Reads exactly size bytes at offset, or fewer at the end of the file.
QByteArray ReadAt(int descriptor, qint64 offset, int size)
{
    // pread leaves the descriptor's own position alone and may deliver less than asked for, hence
    // the loop. An error ends it just as the end of the file does, so callers judge by the size
    // returned.
    QByteArray bytes(size, '\0');
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(int(done));
    return bytes;
}

// libsndfile plays a WAV file whose data chunk is cut short as far as it
// goes; such a file is damaged all the same, so the chunk is measured here.
// An unknown length (0xFFFFFFFF, written by programs that stream) is no damage.
bool DataChunkComplete(int descriptor, QString& error)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return true;
    const QByteArray riff = ReadAt(descriptor, 0, 12);
    // A file too short or unreadable here counts as complete, since this check looks only for a
    // data chunk that is cut short.
    if (riff.size() < 12)
        return true;
    const bool bigEndian = riff.startsWith("RIFX");
    for (qint64 position = 12;;) {
        const QByteArray header = ReadAt(descriptor, position, 8);
        if (header.size() < 8)
            return true;
        position += 8;
        const quint32 size = Size(header.constData() + 4, bigEndian);
        if (header.startsWith("data")) {
            const qint64 available = qint64(status.st_size) - position;
            if (size != 0xFFFFFFFFu && qint64(size) > available) {
                error = QStringLiteral("data cut off after %1 of %2 bytes").arg(available).arg(size);
                return false;
            }
            return true;
        }
        // Chunks are padded to an even length that their size leaves out: one of 5 bytes takes up
        // 6. When a 16-byte chunk comes first, position goes from 12 to 20 to 36, and the next
        // chunk's content begins at 44.
        position += qint64(size) + (size & 1);
    }
}

std::optional<SampleFormat> DecodeFile(SoundFileReader&& sound, QString& error)
{
    if (!sound.isOpen()) {
        error = sound.error();
        return std::nullopt;
    }
    std::vector<float> buffer(4096 * size_t(sound.channels()));
    int64_t frames = 0;
    for (int64_t n; (n = sound.read(buffer.data(), 4096)) > 0;)
        frames += n;
    if (!sound.decodingError().isEmpty()) {
        error = sound.decodingError();
        return std::nullopt;
    }
    if (sound.frames() <= 0 || frames == 0) {
        error = QStringLiteral("no audio");
        return std::nullopt;
    }
    if (frames != sound.frames()) {
        error = QStringLiteral("%1 of %2 frames readable").arg(frames).arg(sound.frames());
        return std::nullopt;
    }
    return SampleFormat{sound.rate(), sound.channels(), sound.format()};
}

} // namespace

std::optional<SampleFormat> SampleFormat::Decode(const QString& path, QString& error)
{
    // Opened once: the chunk is measured in the file that was decoded.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    std::optional<SampleFormat> format = Decode(descriptor, error);
    ::close(descriptor);
    return format;
}

std::optional<SampleFormat> SampleFormat::Decode(int descriptor, QString& error)
{
    // The descriptor has to outlive the reader, as the chunks are measured on it afterwards;
    // closing it is left to the caller.
    const std::optional<SampleFormat> format = DecodeFile(SoundFileReader(descriptor, WordSound::LargestFile), error);
    if (format && format->IsWav() && !DataChunkComplete(descriptor, error))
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

// Orders by rate, then channels, then format, the same three fields that operator== compares, so a
// QMap keyed by SampleFormat keeps two entries apart exactly when they are unequal.
bool SampleFormat::operator<(const SampleFormat& other) const
{
    return std::tie(rate, channels, format) < std::tie(other.rate, other.channels, other.format);
}

bool SampleFormat::operator==(const SampleFormat& other) const
{
    return rate == other.rate && channels == other.channels && format == other.format;
}
