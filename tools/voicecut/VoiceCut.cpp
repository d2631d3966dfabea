// horalia-voicecut: the two steps of render.sh that edit a word's samples.
//   horalia-voicecut cut IN START END OUT
//       cuts the word between START and END s out of the sentence IN (END
//       below 0: the whole recording), each cut moved to the quietest point
//       within a few milliseconds, and shortens the silence at its ends;
//       OUT is 32-bit float
//   horalia-voicecut level IN GAIN_DB OUT
//       makes IN GAIN_DB louder and fades its edges as it will sound at that
//       level; OUT is 16-bit PCM. Fails rather than clip.
//   horalia-voicecut espeak CARRIERS OUT_DIR   (built for the espeak voice)
//       says the carrier sentences and prints where their words lie
#ifdef HORALIA_WITH_ESPEAK
#include "EspeakWords.h"
#endif
#include "WordShaper.h"
#include "WordSound.h"

#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kCutRadiusSeconds = 0.004;

int Fail(const QString& message)
{
    std::fprintf(stderr, "horalia-voicecut: %s\n", message.toUtf8().constData());
    return 1;
}

int Cut(const QString& in, double start, double end, const QString& out)
{
    QString error;
    std::optional<WordSound> sound = WordSound::Load(in, error);
    if (!sound)
        return Fail(QStringLiteral("%1: %2").arg(in, error));
    if (end >= 0) {
        const size_t first = WordShaper::QuietestNear(*sound, sound->FramesIn(start), kCutRadiusSeconds);
        const size_t last = WordShaper::QuietestNear(*sound, sound->FramesIn(end), kCutRadiusSeconds);
        if (!(start >= 0 && end > start) || last <= first)
            return Fail(QStringLiteral("%1: no word between %2 and %3 s").arg(in).arg(start).arg(end));
        sound->Keep(first, last);
    }
    WordShaper::TrimSilence(*sound);
    if (!sound->Save(out, SF_FORMAT_FLOAT, error))
        return Fail(QStringLiteral("%1: %2").arg(out, error));
    return 0;
}

int Level(const QString& in, double gain, const QString& out)
{
    QString error;
    std::optional<WordSound> sound = WordSound::Load(in, error);
    if (!sound)
        return Fail(QStringLiteral("%1: %2").arg(in, error));
    WordShaper::ApplyGain(*sound, gain);
    const float peak = std::abs(*std::max_element(sound->samples.begin(), sound->samples.end(),
                                                  [](float a, float b) { return std::abs(a) < std::abs(b); }));
    if (peak >= 1)
        return Fail(QStringLiteral("%1: levelling by %2 dB clipped the recording").arg(in).arg(gain));
    WordShaper::FadeUntilSmooth(*sound);
    if (!sound->Save(out, SF_FORMAT_PCM_16, error))
        return Fail(QStringLiteral("%1: %2").arg(out, error));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 6 && std::strcmp(argv[1], "cut") == 0)
        return Cut(QString::fromLocal8Bit(argv[2]), std::strtod(argv[3], nullptr), std::strtod(argv[4], nullptr),
                   QString::fromLocal8Bit(argv[5]));
    if (argc == 5 && std::strcmp(argv[1], "level") == 0)
        return Level(QString::fromLocal8Bit(argv[2]), std::strtod(argv[3], nullptr), QString::fromLocal8Bit(argv[4]));
#ifdef HORALIA_WITH_ESPEAK
    if (argc == 4 && std::strcmp(argv[1], "espeak") == 0)
        return SayWithEspeak(argv[2], argv[3]);
#endif
    return Fail(QStringLiteral("usage: horalia-voicecut cut IN START END OUT | level IN GAIN_DB OUT"));
}
