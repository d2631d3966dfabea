/*
 * Checks a list of expected names against a folder and reports what is wrong as lines of text. Run
 * decodes in full every file it finds, counts the sample formats, and then names the files that
 * differ from the most common one. Missing and undecodable files take no part in that count. The
 * format struct serves both as map key and for comparison, so its two operators must cover the
 * same fields.
 */
#include "LibraryCheck.h"

#include "FileSystem.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>

#include <sndfile.h>

#include <tuple>
#include <vector>

namespace {

struct SampleFormat {
    int rate = 0;
    int channels = 0;
    int format = 0;   // container and encoding, as libsndfile names them

    bool operator<(const SampleFormat& other) const
    {
        return std::tie(rate, channels, format) < std::tie(other.rate, other.channels, other.format);
    }
    bool operator==(const SampleFormat& other) const
    {
        return rate == other.rate && channels == other.channels && format == other.format;
    }
};

QString FormatName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    // sf_command returns 0 here on success; a format libsndfile has no name for is shown by its
    // number in hex.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || !info.name)
        return QStringLiteral("format 0x%1").arg(format, 0, 16);
    return QString::fromUtf8(info.name);
}

// libsndfile names either a container or an encoding per call, so the format word is masked and
// looked up twice.
QString Describe(const SampleFormat& f)
{
    return QStringLiteral("%1 Hz, %2 %3, %4, %5")
        .arg(f.rate)
        .arg(f.channels)
        .arg(f.channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"))
        .arg(FormatName(f.format & SF_FORMAT_TYPEMASK))
        .arg(FormatName(f.format & SF_FORMAT_SUBMASK));
}

// Opens and reads the whole file: a header that opens but data that does not
// decode to the frames it announces counts as undecodable too.
bool Decode(const QString& path, SampleFormat& format, QString& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        error = QString::fromUtf8(sf_strerror(nullptr));
        return false;
    }
    // sf_readf_float counts frames, not samples: 4096 stereo frames need 8192 floats.
    std::vector<float> buffer(4096 * size_t(info.channels));
    sf_count_t frames = 0;
    for (sf_count_t n; (n = sf_readf_float(file, buffer.data(), 4096)) > 0;)
        frames += n;
    // Read before sf_close, which frees the handle the error is kept in.
    const int status = sf_error(file);
    if (status != SF_ERR_NO_ERROR)
        error = QString::fromUtf8(sf_error_number(status));
    sf_close(file);
    if (status != SF_ERR_NO_ERROR)
        return false;
    if (info.frames <= 0 || frames == 0) {
        error = QStringLiteral("no audio");
        return false;
    }
    // If only 600 of 1000 announced frames could be read, the message is "600 of 1000 frames
    // readable".
    if (frames != info.frames) {
        error = QStringLiteral("%1 of %2 frames readable").arg(frames).arg(info.frames);
        return false;
    }
    format = {info.samplerate, info.channels, info.format};
    return true;
}

} // namespace

LibraryCheck::Result LibraryCheck::Run(const QString& folder, const QStringList& names)
{
    Result result;
    QList<QPair<QString, SampleFormat>> decoded;
    QMap<SampleFormat, int> counts;
    for (const QString& name : names) {
        // Counts the names asked for, so missing and undecodable files are included.
        ++result.checked;
        // Looked up as the player does, so a file whose name differs only in case counts.
        const QString path = FileSystem::ResolvePath(folder + QLatin1Char('/') + name);
        if (!FileSystem::FileExists(path)) {
            result.problems << QStringLiteral("missing: %1").arg(name);
            continue;
        }
        SampleFormat format;
        QString error;
        if (!Decode(path, format, error)) {
            result.problems << QStringLiteral("cannot decode: %1 (%2)").arg(name, error);
            continue;
        }
        decoded << qMakePair(name, format);
        ++counts[format];
    }
    if (decoded.isEmpty())
        return result;

    // The most common format; on a tie, the one met first in the list.
    SampleFormat majority = decoded.first().second;
    // Formats met as A, B, B, A give two each; the strict comparison leaves A, which came first.
    for (const auto& entry : decoded)
        if (counts[entry.second] > counts[majority])
            majority = entry.second;
    result.format = Describe(majority);
    for (const auto& entry : decoded)
        if (!(entry.second == majority))
            result.problems << QStringLiteral("other format: %1 (%2)").arg(entry.first, Describe(entry.second));
    return result;
}
