/*
 * Reads a recording into interleaved floats, writes it back through libsndfile and gives access to
 * it by frame. The overloads of Load and Save differ only in how the file is opened; LoadFrom and
 * SaveInto do the rest. A failure comes back as an empty optional or false, with the reason in
 * error.
 */
#include "WordSound.h"

#include "SoundFileReader.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

std::optional<WordSound> LoadFrom(SoundFileReader&& file, QString& error)
{
    if (!file.isOpen()) {
        error = file.error();
        return std::nullopt;
    }
    WordSound sound;
    sound.rate = file.rate();
    sound.channels = file.channels();
    std::vector<float> buffer(4096 * size_t(sound.channels));
    // read counts in frames, so n * channels samples are appended; the last round may fill just
    // part of the buffer.
    for (int64_t n; (n = file.read(buffer.data(), 4096)) > 0;)
        sound.samples.insert(sound.samples.end(), buffer.begin(), buffer.begin() + n * sound.channels);
    // Checked after the loop, so a recording that broke off midway is dropped whole instead of
    // being returned short.
    if (!file.decodingError().isEmpty()) {
        error = file.decodingError();
        return std::nullopt;
    }
    if (sound.samples.empty()) {
        error = QStringLiteral("no audio");
        return std::nullopt;
    }
    return sound;
}

bool SaveInto(const WordSound& sound, SNDFILE* file, QString& error)
{
    if (!file) {
        // With no handle to ask, sf_strerror(nullptr) tells why the last open failed.
        error = QString::fromUtf8(sf_strerror(nullptr));
        return false;
    }
    // Rounded, not dithered: the faded edges must reach true zero.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The clipping switched on above makes samples beyond full scale stop at the limit in integer
    // formats instead of wrapping round.
    const sf_count_t written = sf_writef_float(file, sound.samples.data(), sf_count_t(sound.Frames()));
    const bool ok = written == sf_count_t(sound.Frames()) && sf_error(file) == SF_ERR_NO_ERROR;
    if (!ok)
        error = QString::fromUtf8(sf_strerror(file));
    // Closed only after the error text is read, since the handle is gone afterwards.
    sf_close(file);
    return ok;
}

SF_INFO WavInfo(int rate, int channels, int subtype)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    return info;
}

} // namespace

std::optional<WordSound> WordSound::Load(const QString& path, QString& error)
{
    return LoadFrom(SoundFileReader(path, LargestFile), error);
}

std::optional<WordSound> WordSound::Load(int descriptor, QString& error)
{
    return LoadFrom(SoundFileReader(descriptor, LargestFile), error);
}

bool WordSound::Save(const QString& path, int subtype, QString& error) const
{
    SF_INFO info = WavInfo(rate, channels, subtype);
    return SaveInto(*this, sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info), error);
}

bool WordSound::Save(int descriptor, int subtype, QString& error) const
{
    SF_INFO info = WavInfo(rate, channels, subtype);
    // SF_FALSE keeps sf_close from closing the descriptor.
    return SaveInto(*this, sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE), error);
}

float WordSound::Peak(size_t frame) const
{
    float peak = 0;
    for (int c = 0; c < channels; ++c)
        peak = std::max(peak, std::abs(samples[frame * size_t(channels) + size_t(c)]));
    return peak;
}

void WordSound::Keep(size_t begin, size_t end)
{
    // end is limited first and begin against it, so the range can't reverse: of 10 frames,
    // Keep(12, 20) becomes [10, 10) and leaves none.
    end = std::min(end, Frames());
    begin = std::min(begin, end);
    samples = std::vector<float>(samples.begin() + std::ptrdiff_t(begin * size_t(channels)),
                                 samples.begin() + std::ptrdiff_t(end * size_t(channels)));
}
