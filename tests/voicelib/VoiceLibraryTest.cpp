// Measures the rendered voice library beside the executable: what a listener
// would notice (a missing word, a quiet word, a gap, a click of clipping, two
// chimes that sound alike) shows up here as a number out of range.
#include "Dtunit.h"
#include "Fft.h"
#include "SoundFixtures.h"
#include "VoiceFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Recording {
    std::string name;
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<double> samples; // -1 .. 1
};

std::string LibraryDir()
{
    const char* runtime = std::getenv("HORALIA_RUNTIME_DIR");
    return std::string(runtime ? runtime : ".") + "/voicelib/";
}

bool IsBell(const std::string& name) { return name.rfind("bell", 0) == 0; }
bool IsYear(const std::string& name) { return name.size() == 5 && name[0] == 'y'; }

double Seconds(const Recording& r) { return double(r.samples.size()) / r.rate; }

double Rms(const double* begin, const double* end)
{
    double sum = 0;
    for (const double* s = begin; s != end; ++s)
        sum += *s * *s;
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

double Decibels(double level) { return 20 * std::log10(std::max(level, 1e-12)); }

double RmsDb(const Recording& r) { return Decibels(Rms(r.samples.data(), r.samples.data() + r.samples.size())); }

// Silence at one end: the run of 5 ms frames quieter than the whole file's
// RMS by more than 30 dB, which is below anything one hears next to a word.
double EdgeSilenceSeconds(const Recording& r, bool atEnd)
{
    const size_t frame = size_t(r.rate) / 200;
    const double threshold = Rms(r.samples.data(), r.samples.data() + r.samples.size()) * std::pow(10.0, -30.0 / 20);
    const size_t frames = r.samples.size() / frame;
    size_t quiet = 0;
    for (; quiet < frames; ++quiet) {
        const size_t offset = atEnd ? r.samples.size() - (quiet + 1) * frame : quiet * frame;
        const double* begin = r.samples.data() + offset;
        if (Rms(begin, begin + frame) > threshold)
            break;
    }
    return double(quiet * frame) / r.rate;
}

// The loudest sample within a millisecond of the first (or last) one above -60 dBFS, in dBFS.
double EdgePeakDb(const Recording& r, bool atEnd)
{
    const size_t n = r.samples.size();
    const size_t span = size_t(r.rate) / 1000;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = atEnd ? n - 1 - i : i;
        if (std::abs(r.samples[at]) <= 0.001)
            continue;
        double peak = 0;
        for (size_t k = 0; k < span && i + k < n; ++k)
            peak = std::max(peak, std::abs(r.samples[atEnd ? at - k : at + k]));
        return Decibels(peak);
    }
    return -200;
}

// Energy above 8.5 kHz in a Hann-windowed stretch of 256 samples from begin:
// a click spreads over every frequency, a voice rendered from 16 kHz has
// almost nothing up there.
double HighFrequencyEnergy(const std::vector<double>& samples, size_t begin, int rate)
{
    const size_t n = 256;
    std::vector<std::complex<double>> spectrum(n);
    for (size_t i = 0; i < n && begin + i < samples.size(); ++i)
        spectrum[i] = samples[begin + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    Fft(spectrum);
    double energy = 0;
    for (size_t k = size_t(8500.0 * double(n) / rate); k < n / 2; ++k)
        energy += std::norm(spectrum[k]);
    return energy;
}

// Energy in sixth-octave bands from 100 Hz to 8 kHz, scaled to unit length:
// two chimes of the same pitch and partials give nearly the same vector.
std::vector<double> SpectralProfile(const Recording& r)
{
    size_t n = 1;
    while (n < r.samples.size())
        n <<= 1;
    std::vector<std::complex<double>> spectrum(n);
    std::copy(r.samples.begin(), r.samples.end(), spectrum.begin());
    Fft(spectrum);
    std::vector<double> bands;
    for (double low = 100; low < 8000; low *= std::pow(2.0, 1.0 / 6)) {
        const double high = low * std::pow(2.0, 1.0 / 6);
        double energy = 0;
        for (size_t k = size_t(low * double(n) / r.rate); k < size_t(high * double(n) / r.rate) && k < n / 2; ++k)
            energy += std::norm(spectrum[k]);
        bands.push_back(energy);
    }
    double length = 0;
    for (double e : bands)
        length += e * e;
    for (double& e : bands)
        e /= std::sqrt(length);
    return bands;
}

double Similarity(const std::vector<double>& a, const std::vector<double>& b)
{
    double dot = 0;
    for (size_t i = 0; i < a.size(); ++i)
        dot += a[i] * b[i];
    return dot;
}

class VoiceLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        recordings = new std::vector<Recording>;
        QStringList names = VoiceFiles::AllNames(HORALIA_VOICE_FIRST_YEAR, HORALIA_VOICE_LAST_YEAR);
        // The place names are optional; those the render made are measured like the rest.
        for (const QString& place : VoiceFiles::PlaceNames())
            if (QFile::exists(QString::fromStdString(LibraryDir()) + place))
                names << place;
        for (const QString& fileName : names) {
            Recording r;
            r.name = fileName.chopped(4).toStdString();
            const SoundFixtures::SoundRead sound =
                SoundFixtures::ReadSound(QString::fromStdString(LibraryDir()) + fileName);
            if (sound.opened) {
                r.rate = sound.rate;
                r.channels = sound.channels;
                r.format = sound.format;
                for (const float sample : sound.Channel(0))
                    r.samples.push_back(sample);
            }
            recordings->push_back(r);
        }
    }
    static void TearDownTestSuite()
    {
        delete recordings;
        recordings = nullptr;
    }

    template <typename Pick> static std::vector<const Recording*> Select(Pick pick)
    {
        std::vector<const Recording*> chosen;
        for (const Recording& r : *recordings)
            if (r.rate > 0 && pick(r.name))
                chosen.push_back(&r);
        return chosen;
    }

    static std::vector<Recording>* recordings;
};

std::vector<Recording>* VoiceLibraryTest::recordings = nullptr;

// A name the program asks for that the build did not render, or wrote unreadable.
TEST_F(VoiceLibraryTest, EveryFileTheProgramAsksForIsThereAndReadable)
{
    ASSERT_GE(recordings->size(), size_t(84 + HORALIA_VOICE_LAST_YEAR - HORALIA_VOICE_FIRST_YEAR + 1));
    for (const Recording& r : *recordings) {
        EXPECT_GT(r.rate, 0) << r.name << ".wav is missing or not a sound file in " << LibraryDir();
        EXPECT_FALSE(r.samples.empty()) << r.name;
    }
}

// Files of different formats would make the player reopen its stream mid-sentence.
TEST_F(VoiceLibraryTest, AllFilesShareOneSampleFormat)
{
    const auto all = Select([](const std::string&) { return true; });
    ASSERT_FALSE(all.empty());
    for (const Recording* r : all) {
        EXPECT_EQ(r->channels, 1) << r->name;
        EXPECT_EQ(r->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << r->name;
        EXPECT_EQ(r->rate, all.front()->rate) << r->name << " against " << all.front()->name;
    }
}

// Each word is as loud as it is in the synthesiser's sentences, which is not
// the same for all (a stressed number, an unstressed hour word), but one far
// louder than the rest jumps out of any sentence; an empty render is silent.
TEST_F(VoiceLibraryTest, WordsAreAsLoudAsInASentence)
{
    const auto words = Select([](const std::string& name) { return !IsBell(name); });
    ASSERT_FALSE(words.empty());
    const auto [quietest, loudest] = std::minmax_element(words.begin(), words.end(),
        [](const Recording* a, const Recording* b) { return RmsDb(*a) < RmsDb(*b); });
    EXPECT_LE(RmsDb(**loudest) - RmsDb(**quietest), 8.0) << (*loudest)->name << " at " << RmsDb(**loudest) << " dBFS, "
                                                         << (*quietest)->name << " at " << RmsDb(**quietest) << " dBFS";
    EXPECT_GT(RmsDb(**quietest), -35.0) << (*quietest)->name;
}

// A jump out of silence is heard as a click at every join: within the first
// and the last millisecond of sound (from the first sample above -60 dBFS)
// no sample may exceed -40 dBFS.
TEST_F(VoiceLibraryTest, WordsRiseOutOfSilenceAndFallBackWithoutAJump)
{
    for (const Recording* r : Select([](const std::string& name) { return !IsBell(name); })) {
        EXPECT_LE(EdgePeakDb(*r, false), -40.0) << r->name << " starts abruptly";
        EXPECT_LE(EdgePeakDb(*r, true), -40.0) << r->name << " ends abruptly";
    }
}

// The words of the table that start with a voiceless stop (п, т, к, ц, ч).
std::set<std::string> WordsStartingWithAStop()
{
    std::set<std::string> names;
    std::ifstream table(std::string(std::getenv("HORALIA_SOURCE_DIR") ? std::getenv("HORALIA_SOURCE_DIR") : ".")
                        + "/voicelib/words.tsv");
    std::string line;
    while (std::getline(table, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        const QString first = QString::fromUtf8(line.substr(tab + 1).c_str()).left(1);
        if (QStringLiteral("пткцч").contains(first))
            names.insert(line.substr(0, tab));
    }
    return names;
}

// Silence at the ends becomes a pause between two words that a sentence does
// not have: about 10 ms at most, more only where a long fade was needed (a
// sound that rises fast), except before a voiceless stop, which keeps the
// closure a sentence gives it (up to about 100 ms).
TEST_F(VoiceLibraryTest, WordsHaveAlmostNoSilenceAtTheirEndsButAStopsClosure)
{
    const auto words = Select([](const std::string& name) { return !IsBell(name); });
    const std::set<std::string> stops = WordsStartingWithAStop();
    ASSERT_TRUE(stops.count("c5")) << "words.tsv not found";
    size_t longer = 0;
    for (const Recording* r : words) {
        for (const bool atEnd : {false, true}) {
            const double silence = EdgeSilenceSeconds(*r, atEnd);
            if (!atEnd && stops.count(r->name)) {
                EXPECT_LE(silence, 0.120) << r->name << " begins with a closure longer than any sentence's";
                continue;
            }
            EXPECT_LE(silence, 0.040) << r->name << (atEnd ? " ends" : " begins") << " with silence";
            longer += silence > 0.012;
        }
    }
    EXPECT_LE(longer, words.size() * 2 / 20) << "ends with more than 12 ms of silence";
}

// Words joined as the player plays them, one file after the other in one
// stream: a click is a burst of high frequencies at the join, more than the
// words themselves carry.
TEST_F(VoiceLibraryTest, JoinedWordsCarryNoClickAtTheJoins)
{
    const char* announcements[][6] = {
        {"31.12.2006 21:01:00", "NOW", "HOUR", "MINUTE", nullptr},
        {"05.05.2026 05:45:00", "NOW", "HOUR", "MINUTE", nullptr},
        {"12.09.2019 12:12:00", "NOW", "HOUR", "MINUTE", nullptr},
        {"19.02.2031 09:19:00", "TODAY", "WEEKDAY", "DAY", "MONTH", "YEAR"},
    };
    for (const auto& announcement : announcements) {
        QStringList tokens;
        for (const char* token : announcement)
            if (token)
                tokens << QString::fromLatin1(token);
        QString playlist;
        ASSERT_TRUE(ExpandTokens(tokens, playlist));
        std::vector<double> joined;
        std::vector<size_t> joins;
        for (const QString& entry : playlist.split(QLatin1Char('|'))) {
            const QString file = entry.section(QLatin1Char('\\'), -1);
            std::string name = file.chopped(4).toStdString();
            // A minute name the library left out is played as the number's own file.
            if (Select([&](const std::string& n) { return n == name; }).empty()
                && !VoiceFiles::StandInFor(file).isEmpty())
                name = VoiceFiles::StandInFor(file).chopped(4).toStdString();
            const auto found = Select([&](const std::string& n) { return n == name; });
            ASSERT_EQ(found.size(), 1u) << name;
            if (!joined.empty())
                joins.push_back(joined.size());
            joined.insert(joined.end(), found.front()->samples.begin(), found.front()->samples.end());
        }
        const int rate = recordings->front().rate;
        const size_t window = 256, step = 64;
        std::vector<double> inside;
        for (size_t begin = 0; begin + window <= joined.size(); begin += step)
            inside.push_back(HighFrequencyEnergy(joined, begin, rate));
        std::sort(inside.begin(), inside.end());
        const double loudInside = inside[inside.size() * 99 / 100];
        for (size_t join : joins) {
            // From the last sound before the join to the first after it, a
            // silent pad included, and the windows that reach into either.
            size_t from = join, to = join;
            while (from > 0 && std::abs(joined[from - 1]) <= 0.001)
                --from;
            while (to < joined.size() && std::abs(joined[to]) <= 0.001)
                ++to;
            double atJoin = 0;
            for (size_t begin = from > window ? from - window : 0; begin + window <= joined.size() && begin < to;
                 begin += step / 4)
                atJoin = std::max(atJoin, HighFrequencyEnergy(joined, begin, rate));
            // A fifth more, for the rounding noise of 16-bit samples that is all there is up there.
            EXPECT_LE(atJoin, 1.2 * loudInside)
                << tokens.join(QLatin1Char(' ')).toStdString() << ": the join at sample " << join
                << " carries more high frequencies than the words";
        }
    }
}

// A cut-off or run-on render: a word 0.1 to 2 s (as fast as in a sentence), a year (several words) 1 to 4 s, a chime
// 0.5 to 3 s.
TEST_F(VoiceLibraryTest, DurationsFitWhatTheFileSays)
{
    for (const Recording* r : Select([](const std::string&) { return true; })) {
        const double seconds = Seconds(*r);
        if (IsBell(r->name)) {
            EXPECT_GE(seconds, 0.5) << r->name;
            EXPECT_LE(seconds, 3.0) << r->name;
        } else if (IsYear(r->name)) {
            EXPECT_GE(seconds, 1.0) << r->name;
            EXPECT_LE(seconds, 4.0) << r->name;
        } else {
            EXPECT_GE(seconds, 0.1) << r->name;
            EXPECT_LE(seconds, 2.0) << r->name;
        }
    }
}

// Levelling that pushed a loud word past full scale clicks where it clips.
TEST_F(VoiceLibraryTest, NothingIsClipped)
{
    for (const Recording* r : Select([](const std::string&) { return true; })) {
        const double peak = std::abs(*std::max_element(r->samples.begin(), r->samples.end(),
            [](double a, double b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LT(peak, 0.99) << r->name;
    }
}

// Ten chime slots are only worth having if the ten chimes can be told apart.
TEST_F(VoiceLibraryTest, ChimesAreDistinct)
{
    const auto bells = Select(IsBell);
    ASSERT_EQ(bells.size(), 10u);
    std::vector<std::vector<double>> profiles;
    for (const Recording* bell : bells)
        profiles.push_back(SpectralProfile(*bell));
    for (size_t i = 0; i < bells.size(); ++i)
        for (size_t j = i + 1; j < bells.size(); ++j) {
            const bool samePitch = Similarity(profiles[i], profiles[j]) > 0.9;
            const bool sameLength = std::abs(Seconds(*bells[i]) - Seconds(*bells[j])) < 0.2;
            EXPECT_FALSE(samePitch && sameLength)
                << bells[i]->name << " and " << bells[j]->name << " sound alike: spectral similarity "
                << Similarity(profiles[i], profiles[j]);
        }
}

} // namespace
