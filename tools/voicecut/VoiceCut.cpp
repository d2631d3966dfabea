// horalia-voicecut: the steps of render.sh that choose and edit a word's samples.
//   horalia-voicecut sentences PHRASES FIRST_YEAR LAST_YEAR
//       prints NAME<tab>SENTENCE<tab>FIRST<tab>COUNT: the sentences that each
//       file of PHRASES (NAME<tab>WORDS) is said in, several per file
//   horalia-voicecut choose PHRASES TAKES KEPT [EXPLAIN]
//       TAKES holds NAME<tab>WAVE<tab>START<tab>END<tab>NEXT, several takes per
//       name, NEXT the file after it in its sentence (- for none);
//       prints NAME<tab>WAVE<tab>START<tab>END<tab>LEAD<tab>GAIN_DB<tab>START_DB<tab>END_DB:
//       the take kept, the silence to keep before it (below 0: the usual), the
//       gain that gives it its level in the sentences and, on top of that, what
//       its start and its end are made louder by to meet its neighbours as
//       there; a place name (a minute number, now before an hour) that the
//       number's own take serves as well is left out. KEPT: the silence each word
//       keeps at its end; EXPLAIN gets every take's scores
//   horalia-voicecut cut IN START END KEPT LEAD OUT
//       cuts the word between START and END s out of the sentence IN (END
//       below 0: the whole recording), each cut moved to the quietest point
//       within a few milliseconds, and shortens the silence at its ends to
//       KEPT s; LEAD at or above 0: the word starts with a stop, whose closure
//       becomes LEAD s of silence; OUT is 32-bit float
//   horalia-voicecut level IN GAIN_DB OUT [SHORTEST_FADE [START_DB END_DB]]
//       makes IN GAIN_DB louder (START_DB and END_DB more at its start and end)
//       and fades its edges as it will sound at that level, over SHORTEST_FADE s
//       at least; OUT is 16-bit PCM. Fails rather than clip.
//   horalia-voicecut espeak SENTENCES OUT_DIR   (built for the espeak voice)
//       says the ID<tab>TEXT sentences into OUT_DIR/ID.wav and prints where their words lie
#ifdef HORALIA_WITH_ESPEAK
#include "EspeakWords.h"
#endif
#include "CarrierSentences.h"
#include "PhraseTable.h"
#include "TakeChooser.h"
#include "WordEdges.h"
#include "WordShaper.h"
#include "WordSound.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double CutRadiusSeconds = 0.004;

int Fail(const QString& message)
{
    std::fprintf(stderr, "horalia-voicecut: %s\n", message.toUtf8().constData());
    return 1;
}

void Print(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

int Sentences(const QString& phrases, int firstYear, int lastYear)
{
    PhraseTable table;
    QString error;
    if (!table.Load(phrases, error))
        return Fail(error);
    for (const CarrierSentences::Occurrence& o : CarrierSentences::For(table, firstYear, lastYear))
        Print(QStringLiteral("%1\t%2\t%3\t%4").arg(o.name, o.sentence).arg(o.first).arg(o.count));
    return 0;
}

int Choose(const QString& phrases, const QString& takesPath, double kept, const QString& explainPath)
{
    PhraseTable table;
    QString error;
    if (!table.Load(phrases, error))
        return Fail(error);
    QFile file(takesPath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(takesPath, file.errorString()));
    std::vector<TakeChooser::Take> takes;
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char('\t'));
        if (f.size() != 5)
            return Fail(QStringLiteral("%1: want NAME<tab>WAVE<tab>START<tab>END<tab>NEXT lines").arg(takesPath));
        takes.push_back({f[0], f[1], f[2].toDouble(), f[3].toDouble(), f[4]});
    }
    std::vector<TakeChooser::Choice> dropped;
    const std::vector<TakeChooser::Choice> choices = TakeChooser::Choose(table, takes, kept, dropped, error);
    if (!error.isEmpty())
        return Fail(error);
    QFile explain(explainPath);
    if (!explainPath.isEmpty() && !explain.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(QStringLiteral("%1: %2").arg(explainPath, explain.errorString()));
    QTextStream why(&explain);
    for (const TakeChooser::Choice& c : choices) {
        Print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8")
                  .arg(c.take.name, c.take.wave)
                  .arg(c.take.start, 0, 'f', 4)
                  .arg(c.take.end, 0, 'f', 4)
                  .arg(c.leadSeconds, 0, 'f', 4)
                  .arg(c.gainDb, 0, 'f', 2)
                  .arg(c.startDb, 0, 'f', 2)
                  .arg(c.endDb, 0, 'f', 2));
        if (explain.isOpen()) {
            why << c.take.name << ": " << c.take.wave << ' ' << c.why << '\n';
            for (const QString& line : c.tried)
                why << "    " << line << '\n';
        }
    }
    for (const TakeChooser::Choice& c : dropped)
        if (explain.isOpen())
            why << c.take.name << ": " << c.why << '\n';
    return 0;
}

int Cut(const QString& in, double start, double end, double kept, double lead, const QString& out)
{
    QString error;
    std::optional<WordSound> sound = WordSound::Load(in, error);
    if (!sound)
        return Fail(QStringLiteral("%1: %2").arg(in, error));
    if (end >= 0) {
        const size_t first = WordShaper::QuietestNear(*sound, sound->FramesIn(start), CutRadiusSeconds);
        const size_t last = WordShaper::QuietestNear(*sound, sound->FramesIn(end), CutRadiusSeconds);
        if (!(start >= 0 && end > start) || last <= first)
            return Fail(QStringLiteral("%1: no word between %2 and %3 s").arg(in).arg(start).arg(end));
        sound->Keep(first, last);
    }
    WordShaper::TrimSilence(*sound, lead >= 0 ? lead : kept, kept);
    if (lead >= 0)
        WordShaper::SetClosure(*sound, lead);
    if (!sound->Save(out, SF_FORMAT_FLOAT, error))
        return Fail(QStringLiteral("%1: %2").arg(out, error));
    return 0;
}

int Level(const QString& in, double gain, const QString& out, double shortestFade, double startDb, double endDb)
{
    QString error;
    std::optional<WordSound> sound = WordSound::Load(in, error);
    if (!sound)
        return Fail(QStringLiteral("%1: %2").arg(in, error));
    WordShaper::ApplyGain(*sound, gain);
    WordShaper::ApplyEdgeGains(*sound, startDb, endDb);
    const float peak = std::abs(*std::max_element(sound->samples.begin(), sound->samples.end(),
                                                  [](float a, float b) { return std::abs(a) < std::abs(b); }));
    if (peak >= 1)
        return Fail(QStringLiteral("%1: levelling by %2 dB clipped the recording").arg(in).arg(gain));
    // A sound that leaps out of silence within the fade leaps again where the
    // faded sound becomes audible: fading once more smooths that leap too.
    for (int pass = 0; pass < 4; ++pass) {
        WordShaper::FadeUntilSmooth(*sound, shortestFade);
        const WordEdges edges = WordEdges::Measure(*sound);
        if (!edges.AbruptStart() && !edges.AbruptEnd())
            break;
    }
    if (!sound->Save(out, SF_FORMAT_PCM_16, error))
        return Fail(QStringLiteral("%1: %2").arg(out, error));
    return 0;
}

QString Arg(const char* text)
{
    return QString::fromLocal8Bit(text);
}

} // namespace

int main(int argc, char* argv[])
{
    const char* command = argc > 1 ? argv[1] : "";
    if (argc == 5 && std::strcmp(command, "sentences") == 0)
        return Sentences(Arg(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if ((argc == 5 || argc == 6) && std::strcmp(command, "choose") == 0)
        return Choose(Arg(argv[2]), Arg(argv[3]), std::strtod(argv[4], nullptr), argc == 6 ? Arg(argv[5]) : QString());
    if (argc == 8 && std::strcmp(command, "cut") == 0)
        return Cut(Arg(argv[2]), std::strtod(argv[3], nullptr), std::strtod(argv[4], nullptr),
                   std::strtod(argv[5], nullptr), std::strtod(argv[6], nullptr), Arg(argv[7]));
    if ((argc == 5 || argc == 6 || argc == 8) && std::strcmp(command, "level") == 0) {
        const auto optional = [&](int i) { return argc > i ? std::strtod(argv[i], nullptr) : 0.0; };
        return Level(Arg(argv[2]), std::strtod(argv[3], nullptr), Arg(argv[4]), optional(5), optional(6), optional(7));
    }
#ifdef HORALIA_WITH_ESPEAK
    if (argc == 4 && std::strcmp(command, "espeak") == 0)
        return SayWithEspeak(argv[2], argv[3]);
#endif
    return Fail(
        QStringLiteral("usage: horalia-voicecut sentences PHRASES FIRST LAST | choose PHRASES TAKES KEPT [EXPLAIN]"
                       " | cut IN START END KEPT LEAD OUT | level IN GAIN_DB OUT [SHORTEST_FADE [START_DB END_DB]]"));
}
