// How the voice library joins: abrupt edges, silence at the ends of its words
// and at the joins of a few announcements, and how long those announcements
// last against the same sentences said whole by the synthesiser.
//   voice_bench [--previous DIR]... [--voice festival|espeak] [DIR]
// DIR defaults to the library beside the program; each --previous library
// (an older build's voicelib folder) is measured beside it.
#include "Dtunit.h"
#include "VoiceFiles.h"
#include "WordEdges.h"
#include "WordSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One sentence in both of its forms. The moment goes first in the token list given to ExpandTokens
// and the words follow it, so all three fields must describe the same sentence or the two
// durations are not comparable.
struct Announcement {
    const char* moment;
    QStringList words;
    const char* text; // the same sentence as the synthesiser reads it
};

// The order here is the order of the seconds columns: Measure and the last row of main both walk
// this array from front to back.
const Announcement kAnnouncements[] = {
    {"31.12.2006 21:01:00", {"NOW", "HOUR", "MINUTE"}, "сейчас двадцать один час одна минута"},
    {"05.05.2026 05:45:00", {"NOW", "HOUR", "MINUTE"}, "сейчас пять часов сорок пять минут"},
    {"12.09.2019 12:12:00", {"NOW", "HOUR", "MINUTE"}, "сейчас двенадцать часов двенадцать минут"},
    {"19.02.2031 09:19:00", {"TODAY", "WEEKDAY", "DAY", "MONTH", "YEAR"},
     "сегодня среда девятнадцатое февраля две тысячи тридцать первого года"},
};

// Silences are kept in seconds and turned into milliseconds only by Print. Each loaded word gives
// two edge values, and each loaded word after the first in an announcement gives one join value.
struct Figures {
    int words = 0, abruptStarts = 0, abruptEnds = 0;
    std::vector<double> edgeSilence, joinSilence;
    std::vector<double> announcementSeconds;
};

// Takes a copy, so sorting leaves the caller's order alone. An even count yields the upper of the
// two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Max(const std::vector<double>& values)
{
    // The maximum of an empty range is its end iterator, which must not be dereferenced.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Makes two passes over one library: first each word file by itself for its edges, then the words
// in the order the announcements play them for the joins and durations.
Figures Measure(const QString& library)
{
    Figures figures;
    for (const QString& name : VoiceFiles::AllNames(2000, 2100)) {
        if (name.startsWith(QLatin1String("bell")))
            continue;
        QString error;
        const std::optional<WordSound> sound = WordSound::Load(library + QLatin1Char('/') + name, error);
        // A file that does not load is passed over in silence; the words column shows how many
        // were really measured.
        if (!sound)
            continue;
        const WordEdges edges = WordEdges::Measure(*sound);
        ++figures.words;
        figures.abruptStarts += edges.AbruptStart();
        figures.abruptEnds += edges.AbruptEnd();
        figures.edgeSilence.push_back(edges.leadingSilence);
        figures.edgeSilence.push_back(edges.trailingSilence);
    }
    for (const Announcement& a : kAnnouncements) {
        QStringList tokens = QStringList{QString::fromLatin1(a.moment)} + a.words;
        QString playlist;
        ExpandTokens(tokens, playlist);
        // The -1 marks that no word has been heard yet, so the first word's leading silence is not
        // counted as a join. After that, 0.03 s trailing and 0.02 s leading make one join of 0.05
        // s.
        double seconds = 0, previousTrailing = -1;
        for (const QString& entry : playlist.split(QLatin1Char('|'))) {
            QString error;
            // Playlist entries may carry a folder before a backslash; only the last part is kept,
            // so the same playlist can be looked up in whichever library is being measured.
            const QString file = library + QLatin1Char('/') + entry.section(QLatin1Char('\\'), -1);
            const std::optional<WordSound> sound = WordSound::Load(file, error);
            // A skipped word adds no time and leaves previousTrailing as it was, so the next join
            // pairs the words on either side of it.
            if (!sound)
                continue;
            const WordEdges edges = WordEdges::Measure(*sound);
            if (previousTrailing >= 0)
                figures.joinSilence.push_back(previousTrailing + edges.leadingSilence);
            previousTrailing = edges.trailingSilence;
            seconds += sound->Seconds();
        }
        figures.announcementSeconds.push_back(seconds);
    }
    return figures;
}

// The sentence said whole, its silence at the ends left out as for the words.
double WholeSentenceSeconds(const QString& voice, const char* text, const QString& folder)
{
    // Each sentence overwrites the same file. The exit code is checked before loading, so a failed
    // run returns 0 and does not measure the sentence before it.
    const QString wave = folder + QStringLiteral("/whole.wav");
    QProcess synth;
    if (voice == QLatin1String("espeak")) {
        synth.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("-w"), wave,
                                                  QString::fromUtf8(text)});
    } else {
        // Every voice name other than espeak comes here. The text goes through standard input, and
        // closing the channel gives the end of input that text2wave reads up to.
        synth.start(QStringLiteral("text2wave"), {QStringLiteral("-eval"), QStringLiteral("(voice_msu_ru_nsh_clunits)"),
                                                  QStringLiteral("-o"), wave});
        synth.write(QByteArray(text));
        synth.closeWriteChannel();
    }
    if (!synth.waitForFinished(60000) || synth.exitCode() != 0)
        return 0;
    QString error;
    const std::optional<WordSound> sound = WordSound::Load(wave, error);
    if (!sound)
        return 0;
    const WordEdges edges = WordEdges::Measure(*sound);
    return sound->Seconds() - edges.leadingSilence - edges.trailingSilence;
}

void Print(const QString& label, const Figures& f)
{
    std::printf("%-40s %5d %7d %5d %9.1f %9.1f %9.1f %9.1f", label.toUtf8().constData(), f.words, f.abruptStarts,
                f.abruptEnds, 1000 * Median(f.edgeSilence), 1000 * Max(f.edgeSilence), 1000 * Median(f.joinSilence),
                1000 * Max(f.joinSilence));
    for (double s : f.announcementSeconds)
        std::printf(" %6.2f", s);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QStringList previous;
    QString voice = QStringLiteral("festival");
    QString library = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/voicelib");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--previous") && i + 1 < args.size())
            previous << args[++i];
        else if (args[i] == QLatin1String("--voice") && i + 1 < args.size())
            voice = args[++i];
        else
            library = args[i];
    }
    // The column widths here, in Print and in the last row must agree, or the figures no longer
    // stand under their headings.
    std::printf("%-40s %5s %7s %5s %9s %9s %9s %9s  announcement seconds\n", "library", "words", "abrupt", "", "edge ms",
                "", "join ms", "");
    std::printf("%-40s %5s %7s %5s %9s %9s %9s %9s\n", "", "", "starts", "ends", "median", "max", "median", "max");
    for (const QString& old : previous)
        Print(old, Measure(old));
    Print(library, Measure(library));
    QTemporaryDir folder;
    // A whole sentence has no word, edge or join figures; the seven empty fields move its
    // durations under the announcement columns.
    std::printf("%-40s %5s %7s %5s %9s %9s %9s %9s", qPrintable(QStringLiteral("said whole by ") + voice), "", "", "", "",
                "", "", "");
    for (const Announcement& a : kAnnouncements)
        std::printf(" %6.2f", WholeSentenceSeconds(voice, a.text, folder.path()));
    std::printf("\n");
    return 0;
}
