#include "SoundFileReader.h"
#include "SoundFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using SoundFixtures::ToneFile;

namespace {

// Decodes the whole file and finds the strongest of a few frequencies around the expected one.
std::vector<float> DecodeMono(SoundFileReader& reader)
{
    std::vector<float> mono, chunk(size_t(512 * reader.channels()));
    while (const int64_t got = reader.read(chunk.data(), 512))
        for (int64_t i = 0; i < got; ++i)
            mono.push_back(chunk[size_t(i * reader.channels())]);
    return mono;
}

} // namespace

// Every encoding libsndfile writes into a WAV must come back at its own rate
// and channel count, as the tone that was written (a wrong subtype mapping or
// a channel mix-up shows as a wrong frequency or length).
TEST(SoundFileReader, DecodesEveryWavEncoding)
{
    QTemporaryDir dir;
    const std::vector<ToneFile> cases {
        { SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1, 500, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 600, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, 700, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_32, 44100, 2, 800, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_FLOAT, 32000, 1, 900, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 16000, 2, 1000, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, 1100, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 11025, 2, 1200, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 16000, 1, 1300, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 44100, 2, 1400, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 1500, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 2, 1600, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 700, 200 },
        { SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 96000, 2, 1800, 200 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 7350, 1, 1900, 200 },
    };
    int index = 0;
    for (const ToneFile& tone : cases) {
        SCOPED_TRACE(SoundFixtures::FormatName(tone.format) + " " + std::to_string(tone.rate) + " Hz, "
                     + std::to_string(tone.channels) + " ch");
        const QString path = dir.filePath(QString("tone%1.wav").arg(index++));
        ASSERT_TRUE(SoundFixtures::WriteTone(path, tone));
        SoundFileReader reader(path);
        ASSERT_TRUE(reader.isOpen());
        EXPECT_EQ(reader.rate(), tone.rate);
        EXPECT_EQ(reader.channels(), tone.channels);
        const std::vector<float> mono = DecodeMono(reader);
        // Block codecs (ADPCM, GSM) pad the last block with silence.
        const double written = tone.rate * tone.ms / 1000.0;
        EXPECT_GE(double(mono.size()), written);
        EXPECT_LE(double(mono.size()), written + tone.rate * 0.07);
        const auto segments = SoundFixtures::ToneSegments(mono, tone.rate, { tone.hz - 200, tone.hz, tone.hz + 200 });
        ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
        EXPECT_EQ(segments[0].hz, tone.hz);
    }
}

// A file that is not a decodable sound must be reported as such, never read
// as noise: a cut header, a header that lies, random bytes, text, a folder,
// a named pipe (which must not block the caller waiting for a writer), nothing.
TEST(SoundFileReader, RefusesWhatIsNotASound)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(SoundFixtures::WriteTone(good, { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, 100 }));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray wav = goodFile.readAll();

    QByteArray lying = wav;
    lying[20] = char(0x34);                   // format tag 0x1234: no such encoding
    lying[21] = char(0x12);
    QByteArray noChannels = wav;
    noChannels[22] = 0;
    noChannels[23] = 0;
    QByteArray garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.append(char((i * 7919) % 251));

    const std::vector<std::pair<const char*, QByteArray>> files {
        { "truncated.wav", wav.left(30) },
        { "lying.wav", lying },
        { "nochannels.wav", noChannels },
        { "garbage.wav", garbage },
        { "text.wav", QByteArray("not a sound at all\r\n") },
        { "empty.wav", QByteArray() },
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        SoundFileReader reader(file.fileName());
        std::vector<float> buffer(4096);
        EXPECT_TRUE(!reader.isOpen() || reader.read(buffer.data(), 1024) == 0);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
    const QString pipe = dir.filePath("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto opening = std::async(std::launch::async, [&pipe] { return SoundFileReader(pipe).isOpen(); });
    if (opening.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        ADD_FAILURE() << "opening a named pipe blocks";
        // A writer that comes and goes lets the blocked open return and read an empty file.
        ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));
        opening.wait();
    } else {
        EXPECT_FALSE(opening.get());
    }
    for (const QString& path : { dir.filePath("folder.wav"), dir.filePath("missing.wav") }) {
        SCOPED_TRACE(path.toStdString());
        SoundFileReader reader(path);
        std::vector<float> buffer(4096);
        EXPECT_TRUE(!reader.isOpen() || reader.read(buffer.data(), 1024) == 0);
    }
}
