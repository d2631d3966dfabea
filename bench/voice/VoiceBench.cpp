// How the voice library's joined words sound beside the same announcements
// said whole by the synthesiser: every minute of the day ("сейчас …") and
// every day of a year ("сегодня …"), each measured joined as the player plays
// it and whole.
//   voice_bench [--previous DIR]... [--voice festival|espeak] [--step N] [--joins FILE] [DIR]
// DIR defaults to the library beside the program; each --previous library
// (an older build's voicelib folder) is measured beside it. --step N takes
// every Nth minute and day; --joins writes every join's figures to FILE,
// --words every word's cepstral distance to the same word said whole.
//
// Columns, each a mean over the announcements or their joins:
//   cepstral dB  mel-cepstral distance to the whole sentence after alignment
//   pitch st     |pitch step| across a join (last voiced 50 ms before, first after), semitones
//   dev st       |that step - the whole sentence's step at the same word boundary|
//   loud dB      |level step| across a join (50 ms each side, from where the words
//                come within 20 dB of their loudest); dev dB likewise
//   closure ms   silence before a word that starts with п, т or к; dev ms against the sentence
//   ть dB        3-7 kHz energy of the last 60 ms of a minute number ending in «ть»,
//                against the word's mean energy; dev dB against the sentence
//   length       joined / whole, the silence at the ends left out
//   abrupt       words of the library that start or end with a click
#include "PhraseTable.h"
#include "SpeechFrames.h"
#include "SpokenAnnouncement.h"
#include "Fft.h"
#include "WordEdges.h"
#include "WordSound.h"
#include "VoiceFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Must lie within 2000 to 2100, the years whose phrases and sound files are loaded below. 2027 is
// not a leap year, so a full run says 365 dates and never 29 February.
constexpr int DateYear = 2027;
constexpr double EdgeSeconds = 0.05;
constexpr double FinalSeconds = 0.06;
// Counted down from the level of the whole announcement, not of one word: with an announcement at
// -20 dB, 10 ms steps below -50 dB count as silence.
constexpr double SilenceBelowDb = 30;
constexpr double WithinLoudestDb = 20;
const QString StopLetters = QStringLiteral("птк");
// These are file names without ".wav", compared with the names in an announcement. They mark the
// join whose left side is the minute number.
const QString MinuteWords[] = {QStringLiteral("minut"), QStringLiteral("minuta"), QStringLiteral("minuti")};

// One announcement as sound: its samples and where each file's words lie.
struct Rendering {
    WordSound sound;
    // In a joined rendering the spans touch, each starting where the last one ended; in a whole
    // sentence they come from the word times the synthesiser reports. Both have one span per file,
    // so the same index means the same words.
    std::vector<std::pair<double, double>> spans; // per file, seconds
};

// What one announcement gives: per join and per measured word.
struct Join {
    QString left, right;
    double pitch = NAN, loud = NAN, closure = NAN; // NAN: not measured at this join
};
struct Measures {
    // All three stay NAN when there is nothing to measure or compare with, and Add leaves NAN
    // values out of the means.
    double cepstral = NAN, length = NAN, finalTe = NAN;
    std::vector<Join> joins;
    std::vector<double> wordCepstral; // per file: its words against the same words said whole
};

double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    // An empty list gives NAN, so that "nothing measured" is not mistaken for a mean of zero.
    return v.empty() ? NAN : sum / double(v.size());
}

// Power in [lowHz, highHz) of samples [begin, end) against the mean power of [wordBegin, wordEnd), dB.
double BandAgainstWordDb(const WordSound& s, size_t begin, size_t end, size_t wordBegin, size_t wordEnd, double lowHz,
                         double highHz)
{
    // The window is padded with zeros up to a power of two. At 16000 Hz, 60 ms is 960 samples, so
    // n is 1024, the bins lie 15.625 Hz apart and 3000 to 7000 Hz covers bins 192 to 447.
    size_t n = 1;
    while (n < end - begin)
        n <<= 1;
    std::vector<std::complex<double>> x(n);
    double windowPower = 0;
    for (size_t i = begin; i < end; ++i) {
        // A Hann window fades the cut at both ends, which would otherwise spread energy into the
        // measured band. The sum of its squares is kept to undo the power it takes away.
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i - begin) + 0.5) / double(end - begin));
        x[i - begin] = s.samples[i] * w;
        windowPower += w * w;
    }
    Fft(x);
    double band = 0;
    // Only the lower half of the spectrum is walked. The samples are real, so each bin has a
    // mirror image of equal power, which the factor 2 accounts for; the zero-frequency and middle
    // bins are left out.
    for (size_t k = 1; k < n / 2; ++k) {
        const double hz = double(k) * s.rate / double(n);
        if (hz >= lowHz && hz < highHz)
            band += 2 * std::norm(x[k]);
    }
    // The squared magnitudes of the transform add up to n times the windowed energy, so dividing
    // by n and by the window's own power gives mean power per sample, the same unit as the word's
    // power below.
    band /= double(n) * windowPower;
    double word = 0;
    for (size_t i = wordBegin; i < wordEnd; ++i)
        word += double(s.samples[i]) * s.samples[i];
    word /= double(std::max<size_t>(1, wordEnd - wordBegin));
    // The floors keep digital silence from giving a logarithm of zero or a division by zero.
    return 10 * std::log10(std::max(band, 1e-20) / std::max(word, 1e-20));
}

struct Analysed {
    // Not owned: the Rendering must outlive this object, which reads its spans and samples through
    // the pointer.
    const Rendering* r;
    SpeechFrames frames;
    double silenceDb;
};

Analysed Analyse(const Rendering& r)
{
    // The silence level is fixed once per announcement, so all its words are trimmed against the
    // same threshold.
    return {&r, SpeechFrames::Analyse(r.sound.samples.data(), r.sound.Frames(), r.sound.rate),
            WordEdges::Measure(r.sound).rmsDb - SilenceBelowDb};
}

// A word's span without the quiet 10 ms steps at its ends, in frames.
std::pair<size_t, size_t> Sounding(const Analysed& a, size_t file)
{
    size_t begin = a.frames.FrameAt(a.r->spans[file].first), end = a.frames.FrameAt(a.r->spans[file].second);
    const auto& f = a.frames.frames();
    // A span that is quiet throughout ends as an empty range with begin equal to end, never a
    // reversed one.
    while (begin < end && f[begin].levelDb < a.silenceDb)
        ++begin;
    while (end > begin && f[end - 1].levelDb < a.silenceDb)
        --end;
    return {begin, end};
}

double EdgeLevel(const Analysed& a, size_t file, bool atEnd)
{
    // The quiet ends are trimmed first, so the 50 ms are taken from the sounding part of the word
    // and not from a pause beside it.
    const auto [begin, end] = Sounding(a, file);
    return a.frames.EdgeLevelDb(begin, end, atEnd, EdgeSeconds, WithinLoudestDb);
}

double PitchStep(const Analysed& a, size_t left)
{
    // The pitch is looked for in the full spans, without Sounding's trimming. The file at left + 1
    // must exist.
    const size_t lb = a.frames.FrameAt(a.r->spans[left].first), le = a.frames.FrameAt(a.r->spans[left].second);
    const size_t rb = a.frames.FrameAt(a.r->spans[left + 1].first), re = a.frames.FrameAt(a.r->spans[left + 1].second);
    const double before = a.frames.EdgePitchHz(lb, le, true, EdgeSeconds);
    const double after = a.frames.EdgePitchHz(rb, re, false, EdgeSeconds);
    // Twelve semitones to the octave: from 100 Hz to 200 Hz is +12, and a fall is negative.
    // Without a positive pitch on both sides there is no step to measure.
    return before > 0 && after > 0 ? 12 * std::log2(after / before) : NAN;
}

double FinalTe(const Analysed& a, size_t file)
{
    const auto [begin, end] = Sounding(a, file);
    const double step = SpeechFrames::StepSeconds;
    // Sounding counts analysis steps while the band measure wants samples, so the bounds go
    // through seconds on the way.
    const size_t wordBegin = a.r->sound.FramesIn(begin * step), wordEnd = a.r->sound.FramesIn(end * step);
    const size_t last = a.r->sound.FramesIn(FinalSeconds);
    // The word must be longer than the 60 ms window, and its end, rounded to whole steps, must not
    // run past the samples. BandAgainstWordDb relies on both.
    if (wordEnd <= wordBegin + last || wordEnd > a.r->sound.Frames())
        return NAN;
    return BandAgainstWordDb(a.r->sound, wordEnd - last, wordEnd, wordBegin, wordEnd, 3000, 7000);
}

double SoundingSeconds(const Analysed& a)
{
    // Runs from the first sounding step of the first file to the last one of the last file, so
    // pauses between the words count towards the length.
    const auto first = Sounding(a, 0).first, last = Sounding(a, a.r->spans.size() - 1).second;
    return double(last - first) * SpeechFrames::StepSeconds;
}

// One announcement joined, measured against the same said whole.
Measures Compare(const SpokenAnnouncement& spoken, const PhraseTable& table, const Analysed& joined,
                 const Analysed* whole)
{
    // With no whole sentence given, only the measures that need no partner are taken. That is how
    // main measures the whole sentence itself, with its joins in the same order as those of the
    // libraries.
    Measures m;
    const size_t files = joined.r->spans.size();
    if (whole) {
        // Only the sounding parts are compared, so that silence before or after the announcement
        // does not add to the distance.
        const size_t jb = Sounding(joined, 0).first, je = Sounding(joined, files - 1).second;
        const size_t wb = Sounding(*whole, 0).first, we = Sounding(*whole, files - 1).second;
        m.cepstral = CepstralDistance(joined.frames.Cepstra(jb, je), whole->frames.Cepstra(wb, we));
        // Above 1 the joined announcement is the slower one: 2.2 s against 2.0 s gives 1.1.
        m.length = SoundingSeconds(joined) / SoundingSeconds(*whole);
        // The same distance again for each file alone, which tells a word that sounds different
        // from one that is merely joined badly.
        for (size_t k = 0; k < files; ++k) {
            const auto [jb, je] = Sounding(joined, k);
            const auto [wb, we] = Sounding(*whole, k);
            m.wordCepstral.push_back(CepstralDistance(joined.frames.Cepstra(jb, je), whole->frames.Cepstra(wb, we)));
        }
    }
    // An announcement of n files has n - 1 joins, and one of a single file has none.
    for (size_t k = 0; k + 1 < files; ++k) {
        Join j{spoken.names[qsizetype(k)], spoken.names[qsizetype(k + 1)]};
        j.pitch = PitchStep(joined, k);
        // Right minus left, so a next word that starts louder gives a positive step.
        j.loud = EdgeLevel(joined, k + 1, false) - EdgeLevel(joined, k, true);
        // Only the first letter of the right-hand phrase decides, so a given join has a closure
        // both in the joined and in the whole rendering, or in neither. Add relies on this. The
        // phrase must not be empty.
        if (StopLetters.contains(table.Words(j.right).front())) {
            const double boundary = joined.r->spans[k + 1].first;
            j.closure = WordEdges::SilenceAround(joined.r->sound, joined.r->sound.FramesIn(boundary), joined.silenceDb);
        }
        m.joins.push_back(j);
        if (std::find(std::begin(MinuteWords), std::end(MinuteWords), j.right) != std::end(MinuteWords)
            && table.Words(j.left).endsWith(QStringLiteral("ть")))
            m.finalTe = FinalTe(joined, k);
    }
    return m;
}

std::optional<WordSound> Mono(const QString& path)
{
    QString error;
    std::optional<WordSound> sound = WordSound::Load(path, error);
    // Samples of the channels lie interleaved, and only the first channel is kept, not a mix:
    // left, right, left, right becomes left, left. A file that fails to load comes back empty and
    // its error text is dropped.
    if (sound && sound->channels != 1) {
        std::vector<float> mono(sound->Frames());
        for (size_t f = 0; f < mono.size(); ++f)
            mono[f] = sound->samples[f * size_t(sound->channels)];
        sound->samples = mono;
        sound->channels = 1;
    }
    return sound;
}

// The files of an announcement one after another, as the player plays them.
std::optional<Rendering> Joined(const QHash<QString, WordSound>& library, const SpokenAnnouncement& spoken)
{
    Rendering r;
    for (const QString& name : spoken.names) {
        auto found = library.find(name);
        // As the player does: a minute name the library lacks plays as the number.
        const QString standIn = VoiceFiles::StandInFor(name + QStringLiteral(".wav"));
        if (found == library.end() && !standIn.isEmpty())
            found = library.find(standIn.chopped(4));
        // One missing word drops the whole announcement for this library; the other libraries are
        // still measured on it.
        if (found == library.end())
            return std::nullopt;
        // A rate of 0 means nothing has been added yet. The first file sets the rate and later
        // samples are appended without conversion, so all files of a library need the same rate.
        if (r.sound.rate == 0) {
            r.sound.rate = found->rate;
            r.sound.channels = 1;
        }
        // Taken before the samples are appended, so that the span covers just this file.
        const double start = r.sound.Seconds();
        r.sound.samples.insert(r.sound.samples.end(), found->samples.begin(), found->samples.end());
        r.spans.push_back({start, r.sound.Seconds()});
    }
    return r;
}

QHash<QString, WordSound> LoadLibrary(const QString& folder, int* abrupt)
{
    QHash<QString, WordSound> library;
    // The year range matches the one LoadPhrases asks for. Files that cannot be loaded are left
    // out here, and Joined then notices the gap.
    for (const QString& file : VoiceFiles::AllNames(2000, 2100) + VoiceFiles::PlaceNames()) {
        if (file.startsWith(QLatin1String("bell")))
            continue;
        if (std::optional<WordSound> sound = Mono(folder + QLatin1Char('/') + file)) {
            // One word can add two to the count, one for each end. The count is only added to, so
            // the caller must set it to zero first.
            const WordEdges edges = WordEdges::Measure(*sound);
            *abrupt += edges.AbruptStart() + edges.AbruptEnd();
            library.insert(file.chopped(4), *sound);
        }
    }
    return library;
}

// Festival says every sentence whole, with the build's stress marks, in a few processes.
std::vector<std::optional<Rendering>> SayWhole(const QString& voice, const std::vector<SpokenAnnouncement>& all,
                                               const QString& folder)
{
    const QString source = QStringLiteral(HORALIA_SOURCE_DIR) + QStringLiteral("/voicelib/");
    // Has one place per announcement, at the same index as in the list given. A place left empty
    // means that the sentence was not said or that its word times could not be used.
    std::vector<std::optional<Rendering>> said(all.size());
    QHash<QString, QString> stressed;
    QFile stress(source + QStringLiteral("festival-stress.tsv"));
    // If the stress file cannot be opened the sentences are still said, with their words unmarked.
    if (stress.open(QIODevice::ReadOnly))
        while (!stress.atEnd()) {
            const QStringList f = QString::fromUtf8(stress.readLine()).trimmed().split(QLatin1Char('\t'));
            if (f.size() == 2 && !f[0].startsWith(QLatin1Char('#')))
                stressed.insert(f[0], f[1]);
        }
    const int jobs = 6;
    std::vector<QProcess*> runs;
    // This voice runs as a single process, which writes its word times to standard output. They go
    // to words0.txt, so the reading loop below serves both voices and passes over the parts that
    // do not exist.
    if (voice == QLatin1String("espeak")) {
        QFile list(folder + QStringLiteral("/sentences.tsv"));
        if (!list.open(QIODevice::WriteOnly))
            return said;
        // The number after "w" is the announcement's index. It names the sound file and comes back
        // in the word times, which is how each result finds its place.
        for (size_t i = 0; i < all.size(); ++i)
            list.write(QStringLiteral("w%1\t%2\n").arg(i).arg(all[i].text).toUtf8());
        list.close();
        QProcess* p = new QProcess;
        p->setStandardOutputFile(folder + QStringLiteral("/words0.txt"));
        p->start(QStringLiteral(HORALIA_VOICECUT), {QStringLiteral("espeak"), list.fileName(), folder});
        runs.push_back(p);
    } else {
        for (int part = 0; part < jobs; ++part) {
            QFile script(folder + QStringLiteral("/say%1.scm").arg(part));
            if (!script.open(QIODevice::WriteOnly))
                return said;
            QTextStream out(&script);
            out << "(voice_msu_ru_nsh_clunits)\n(load \"" << source << "festival-cut.scm\")\n"
                << "(set! words (fopen \"" << folder << "/words" << part << ".txt\" \"w\"))\n";
            // The announcements are dealt out in turn: part 2 of 6 says numbers 2, 8, 14 and so
            // on. Long and short sentences are thus spread evenly over the processes.
            for (size_t i = size_t(part); i < all.size(); i += jobs) {
                QStringList words = all[i].text.split(QLatin1Char(' '));
                // A word without an entry in the stress file is said as it is written.
                for (QString& w : words)
                    w = stressed.value(w, w);
                out << "(horalia-say words \"w" << i << "\" \"" << words.join(QLatin1Char(' ')) << "\" \"" << folder
                    << "/w" << i << ".wav\")\n";
            }
            out << "(fclose words)\n";
            // Must come before the process starts, since closing the file writes out the text
            // still held in the stream.
            script.close();
            QProcess* p = new QProcess;
            p->start(QStringLiteral("festival"), {QStringLiteral("-b"), script.fileName()});
            runs.push_back(p);
        }
    }
    // All processes are already running side by side, so waiting for them in turn costs no more
    // than the slowest one. There is no time limit.
    for (QProcess* p : runs) {
        p->waitForFinished(-1);
        delete p;
    }
    for (int part = 0; part < jobs; ++part) {
        QFile words(folder + QStringLiteral("/words%1.txt").arg(part));
        if (!words.open(QIODevice::ReadOnly))
            continue;
        while (!words.atEnd()) {
            // A line holds the sentence's name, its number of words, then a start and an end in
            // seconds for each word.
            const QStringList f = QString::fromUtf8(words.readLine()).simplified().split(QLatin1Char(' '));
            if (f.size() < 2)
                continue;
            const size_t i = f[0].mid(1).toULong();
            if (i >= all.size())
                continue;
            const SpokenAnnouncement& a = all[i];
            // The last file's last word gives the number of words expected. If the synthesiser
            // split the sentence differently, its times cannot be matched to the files, so the
            // sentence is left out.
            if (f[1].toInt() != a.firstWord.back() + a.wordCount.back() - 1 || f.size() != 2 + 2 * f[1].toInt())
                continue;
            std::optional<WordSound> sound = Mono(folder + QStringLiteral("/w%1.wav").arg(i));
            if (!sound)
                continue;
            Rendering r{*sound, {}};
            for (size_t n = 0; n < a.firstWord.size(); ++n) {
                // Words are counted from 1, so word w starts at field 2w and ends at 2w + 1. For a
                // file holding words 2 and 3 the span runs from f[4] to f[7].
                const int first = a.firstWord[n], last = first + a.wordCount[n] - 1;
                r.spans.push_back({f[2 * first].toDouble(), f[2 * last + 1].toDouble()});
            }
            said[i] = std::move(r);
        }
    }
    return said;
}

struct Row {
    QString label;
    // Each list holds one value per announcement or join, already stripped of NAN; the Dev lists
    // hold differences from the whole sentence.
    std::vector<double> cepstral, length, pitch, pitchDev, loud, loudDev, closure, closureDev, te, teDev;
    // Stays -1 in the row of the whole sentences, which have no library files to count, and
    // PrintRow then leaves the column out.
    int abrupt = -1;
};

// A null whole is passed for the row of the whole sentences themselves, whose deviation columns
// therefore stay empty.
void Add(Row& row, const Measures& m, const Measures* whole)
{
    if (!std::isnan(m.cepstral))
        row.cepstral.push_back(m.cepstral);
    if (!std::isnan(m.length))
        row.length.push_back(m.length);
    if (!std::isnan(m.finalTe)) {
        row.te.push_back(m.finalTe);
        if (whole && !std::isnan(whole->finalTe))
            row.teDev.push_back(m.finalTe - whole->finalTe);
    }
    for (size_t k = 0; k < m.joins.size(); ++k) {
        const Join& j = m.joins[k];
        // The same index is used for both, which holds because both renderings come from the same
        // announcement and have equally many joins.
        const Join* w = whole ? &whole->joins[k] : nullptr;
        if (!std::isnan(j.pitch)) {
            // Sizes are averaged without their sign, or rises and falls would cancel out: +2 and
            // -2 give 2. The deviation compares the signed steps first, so +2 against -1 gives 3.
            row.pitch.push_back(std::abs(j.pitch));
            if (w && !std::isnan(w->pitch))
                row.pitchDev.push_back(std::abs(j.pitch - w->pitch));
        }
        row.loud.push_back(std::abs(j.loud));
        if (w)
            row.loudDev.push_back(std::abs(j.loud - w->loud));
        if (!std::isnan(j.closure)) {
            // Closures are measured in seconds and shown in milliseconds.
            row.closure.push_back(1000 * j.closure);
            if (w)
                row.closureDev.push_back(1000 * std::abs(j.closure - w->closure));
        }
    }
}

void PrintRow(const Row& r)
{
    // The widths here must match those of the two heading lines in main, or the columns no longer
    // stand under their names.
    auto value = [](const std::vector<double>& v, int width, int precision) {
        if (v.empty())
            std::printf(" %*s", width, "-");
        else
            std::printf(" %*.*f", width, precision, Mean(v));
    };
    std::printf("%-34s", r.label.toUtf8().constData());
    value(r.cepstral, 9, 2);
    value(r.pitch, 8, 2);
    value(r.pitchDev, 7, 2);
    value(r.loud, 8, 2);
    value(r.loudDev, 7, 2);
    value(r.closure, 10, 1);
    value(r.closureDev, 7, 1);
    value(r.te, 7, 1);
    value(r.teDev, 7, 1);
    value(r.length, 7, 3);
    if (r.abrupt >= 0)
        std::printf(" %6d", r.abrupt);
    std::printf("\n");
}

bool LoadPhrases(PhraseTable& table)
{
    const QString source = QStringLiteral(HORALIA_SOURCE_DIR) + QStringLiteral("/voicelib/");
    QString error;
    if (!table.Load(source + QStringLiteral("words.tsv"), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QProcess years;
    years.start(QStringLiteral("awk"),
                {QStringLiteral("-v"), QStringLiteral("first=2000"), QStringLiteral("-v"), QStringLiteral("last=2100"),
                 QStringLiteral("-f"), source + QStringLiteral("years.awk")});
    // Also covers awk failing to start. Without the years' phrases the dates could not be built,
    // so the whole run stops.
    if (!years.waitForFinished(-1) || years.exitCode() != 0)
        return false;
    for (const QString& line : QString::fromUtf8(years.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // A line needs a name before its tab; empty lines and lines without a tab, such as the
        // rest after the last line break, are passed over.
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            table.Add(line.left(tab), line.mid(tab + 1));
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QStringList libraries;
    QString voice = QStringLiteral("festival"), joinsFile, wordsFile;
    QString library = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/voicelib");
    int step = 1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--previous") && i + 1 < args.size())
            libraries << args[++i];
        else if (args[i] == QLatin1String("--voice") && i + 1 < args.size())
            voice = args[++i];
        else if (args[i] == QLatin1String("--step") && i + 1 < args.size())
            step = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--joins") && i + 1 < args.size())
            joinsFile = args[++i];
        else if (args[i] == QLatin1String("--words") && i + 1 < args.size())
            wordsFile = args[++i];
        else
            library = args[i];
    }
    // The main library goes last, so its row follows those of the previous ones and stands just
    // above the whole sentences.
    libraries << library;
    PhraseTable table;
    if (!LoadPhrases(table))
        return 1;
    std::vector<SpokenAnnouncement> all;
    // Minute 605 is 10:05. With a step of 7 the loop tries 206 of the 1440 minutes. A time for
    // which no announcement can be made is skipped.
    for (int minute = 0; minute < 1440; minute += step)
        if (auto a = SpokenAnnouncement::Time(table, minute / 60, minute % 60))
            all.push_back(*a);
    for (QDate d(DateYear, 1, 1); d.year() == DateYear; d = d.addDays(step))
        if (auto a = SpokenAnnouncement::Date(table, d.year(), d.month(), d.day()))
            all.push_back(*a);

    // Holds the scripts, word times and sound files of the synthesiser, and is deleted with them
    // when main ends.
    QTemporaryDir folder;
    const std::vector<std::optional<Rendering>> whole = SayWhole(voice, all, folder.path());
    // One row for each library, plus a last one for the whole sentences. The size is fixed here,
    // before the counts of abrupt edges are written into the rows.
    std::vector<Row> rows(size_t(libraries.size()) + 1);
    std::vector<QHash<QString, WordSound>> loaded;
    for (qsizetype l = 0; l < libraries.size(); ++l) {
        rows[size_t(l)].label = libraries[l];
        rows[size_t(l)].abrupt = 0;
        loaded.push_back(LoadLibrary(libraries[l], &rows[size_t(l)].abrupt));
    }
    rows.back().label = QStringLiteral("said whole by ") + voice;

    // Per announcement: the whole sentence's measures, then each library's.
    std::vector<std::vector<std::optional<Measures>>> measured(all.size());
    // Each thread draws the next index from this counter, so no announcement is measured twice. A
    // thread writes only to measured[i] for the index it drew, and everything else is only read,
    // which is why no lock is needed.
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < all.size();) {
                // Place l belongs to library l and the last place to the whole sentence, the same
                // order as in rows.
                measured[i].resize(loaded.size() + 1);
                // Without the whole sentence there is nothing to compare with, so the announcement
                // is left out of every library's row too, and all rows rest on sentences that
                // could be said.
                if (!whole[i])
                    continue;
                const Analysed w = Analyse(*whole[i]);
                measured[i].back() = Compare(all[i], table, w, nullptr);
                for (size_t l = 0; l < loaded.size(); ++l)
                    if (const std::optional<Rendering> joined = Joined(loaded[l], all[i]))
                        measured[i][l] = Compare(all[i], table, Analyse(*joined), &w);
            }
        });
    // The results may be read only after every thread has ended.
    for (std::thread& t : threads)
        t.join();

    QFile joins(joinsFile);
    // Without a file name the file stays closed, and isOpen() below then tells whether anything is
    // to be written.
    if (!joinsFile.isEmpty() && !joins.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream joinsOut(&joins);
    QFile words(wordsFile);
    if (!wordsFile.isEmpty() && !words.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream wordsOut(&words);
    size_t counted = 0;
    // Collected in one thread and in the order of the announcements, so the written lines do not
    // depend on which thread finished first.
    for (size_t i = 0; i < all.size(); ++i) {
        if (!measured[i].back())
            continue;
        ++counted;
        const Measures& w = *measured[i].back();
        Add(rows.back(), w, nullptr);
        for (size_t l = 0; l < loaded.size(); ++l) {
            // This library lacked a word of the announcement. Its means then rest on fewer
            // announcements than the other rows.
            if (!measured[i][l])
                continue;
            Add(rows[l], *measured[i][l], &w);
            if (words.isOpen())
                for (size_t k = 0; k < measured[i][l]->wordCepstral.size(); ++k)
                    wordsOut << l << '\t' << all[i].text << '\t' << all[i].names[qsizetype(k)] << '\t'
                             << measured[i][l]->wordCepstral[k] << '\n';
            if (!joins.isOpen())
                continue;
            for (size_t k = 0; k < w.joins.size(); ++k) {
                const Join& j = measured[i][l]->joins[k];
                // Each figure of the join is followed by that of the whole sentence. They keep
                // their signs, closures are in seconds rather than milliseconds, and NAN marks
                // what was not measured.
                joinsOut << l << '\t' << all[i].text << '\t' << j.left << '\t' << j.right << '\t' << j.pitch << '\t'
                         << w.joins[k].pitch << '\t' << j.loud << '\t' << w.joins[k].loud << '\t' << j.closure << '\t'
                         << w.joins[k].closure << '\n';
            }
        }
    }
    // A second number smaller than the first shows how many sentences the synthesiser failed to
    // give in usable form.
    std::printf("%zu announcements (%zu said whole): every %d. minute of the day and day of %d\n", all.size(), counted,
                step, DateYear);
    std::printf("%-34s %9s %8s %7s %8s %7s %10s %7s %7s %7s %7s %6s\n", "library", "cepstral", "pitch", "dev", "loud",
                "dev", "closure", "dev", "ть", "dev", "length", "abrupt");
    std::printf("%-34s %9s %8s %7s %8s %7s %10s %7s %7s %7s %7s %6s\n", "", "dB", "st", "st", "dB", "dB", "п/т/к ms",
                "ms", "dB", "dB", "", "edges");
    for (const Row& r : rows)
        PrintRow(r);
    return 0;
}
