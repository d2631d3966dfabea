// The installed clock (a prefix install) with recordings of the user's own in
// ~/.local/share/horalia/voicelib: the test sink's recording of a real
// announcement must hold the user's words where given and the installed ones
// elsewhere, joined without a gap when the formats agree.
#include "MonitorRecorder.h"
#include "NoSessionBus.h"
#include "SoundFixtures.h"
#include "SoundStack.h"

#include "VoiceFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RateHz = MonitorRecorder::RateHz; // the library's rate too

std::vector<float> ReadMono(const QString& path)
{
    return SoundFixtures::ReadSound(path).Channel(0);
}

// Normalised correlation of piece with the recording from sample at.
double Similarity(const std::vector<float>& recording, long at, const std::vector<float>& piece)
{
    if (at < 0 || size_t(at) + piece.size() > recording.size())
        return 0;
    double both = 0, own = 0, theirs = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        both += double(piece[i]) * recording[size_t(at) + i];
        own += double(piece[i]) * piece[i];
        theirs += double(recording[size_t(at) + i]) * recording[size_t(at) + i];
    }
    return own > 0 && theirs > 0 ? both / std::sqrt(own * theirs) : 0;
}

struct Match {
    long at = 0;
    double similarity = 0;
};

Match BestMatch(const std::vector<float>& recording, const std::vector<float>& piece, long from, long to)
{
    Match best;
    for (long at = from; at <= to; ++at) {
        const double similarity = Similarity(recording, at, piece);
        if (similarity > best.similarity)
            best = {at, similarity};
    }
    return best;
}

// One word of the announcement as the recording holds it.
struct Heard {
    std::string name;
    double similarity;          // to the file that should play there
    double lateMs;              // where it starts, against where it would start with no gap before it
    double installedSimilarity; // to the installed word, where a recording of the user's should play
};

class InstalledVoiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FShared = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(FShared->isValid());
        QProcess install;
        install.start(QStringLiteral(HORALIA_CMAKE), {QStringLiteral("--install"), QStringLiteral(HORALIA_BUILD_DIR),
                                                      QStringLiteral("--prefix"), Prefix()});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        // The user's recordings of the words of 14:00, by another synthesiser than the library's.
        ASSERT_TRUE(QDir().mkpath(Words()));
        const std::pair<const char*, const char*> words[] = {
            {"now", "сейчас"}, {"c14", "четырнадцать"}, {"chasov", "часов"}, {"c0m", "ноль"}, {"minut", "минут"}};
        for (const auto& [name, text] : words) {
            const QString raw = Words() + QStringLiteral("/raw-%1.wav").arg(QLatin1String(name));
            ASSERT_EQ(
                QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ru"),
                                                                QStringLiteral("-w"), raw, QString::fromUtf8(text)}),
                0);
            // The library's format: 22050 Hz mono 16-bit, cut to the speech.
            ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                        {raw, QStringLiteral("-r"), QString::number(RateHz), QStringLiteral("-c"),
                                         QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                         Word(QLatin1String(name)), QStringLiteral("silence"), QStringLiteral("1"),
                                         QStringLiteral("0.005"), QStringLiteral("-45d"), QStringLiteral("reverse"),
                                         QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.005"),
                                         QStringLiteral("-45d"), QStringLiteral("reverse")}),
                      0);
        }
    }
    static void TearDownTestSuite() { FShared.reset(); }

    void SetUp() override
    {
        // PipeWire's test server, as Debian's desktop has it; PulseAudio's
        // is what most of the other sound tests of the run take turns on.
        FServer = SharedTestServer(SoundStack::PipeWire);
        if (!FServer.available())
            GTEST_SKIP() << "needs the PipeWire test server: run under scripts/with-services.sh";
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(HORALIA_FAKETIME_LIBRARY))) << "libfaketime not found";
        ASSERT_TRUE(FHome.isValid());
        ASSERT_TRUE(QDir().mkpath(UserLayer()));
        ASSERT_TRUE(QDir().mkpath(FHome.filePath(QStringLiteral("runtime"))));
        ASSERT_TRUE(QFile::setPermissions(FHome.filePath(QStringLiteral("runtime")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Every minute: "сейчас", the hours, the minutes; where an installed clock keeps its settings.
        ASSERT_TRUE(QDir().mkpath(FHome.filePath(QStringLiteral(".config/horalia"))));
        QFile ini(FHome.filePath(QStringLiteral(".config/horalia/horalia.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[settings]\r\nconstant=1\r\nph0=2\r\nph1=7\r\nph2=8\r\nwelcome=\r\nstate=0\r\n");
    }

    void TearDown() override
    {
        if (FProgram.state() != QProcess::NotRunning) {
            FProgram.kill();
            FProgram.waitForFinished();
        }
    }

    static QString Prefix() { return FShared->filePath(QStringLiteral("prefix")); }
    static QString Words() { return FShared->filePath(QStringLiteral("words")); }
    static QString Word(const QString& name) { return Words() + QLatin1Char('/') + name + QStringLiteral(".wav"); }
    // The installed file the clock plays for a name: where the library left
    // out a word said for one place (c0m, now14), the word's own (c0, now).
    static QString Installed(const QString& name)
    {
        const QString path = Prefix() + QStringLiteral("/lib/horalia/voicelib/") + name + QStringLiteral(".wav");
        const QString standIn = VoiceFiles::StandInFor(name + QStringLiteral(".wav"));
        return QFile::exists(path) || standIn.isEmpty() ? path
                                                        : Prefix() + QStringLiteral("/lib/horalia/voicelib/") + standIn;
    }
    QString UserLayer() const { return FHome.filePath(QStringLiteral(".local/share/horalia/voicelib")); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), FHome.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), FHome.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.filePath(QStringLiteral(".config")));
        // A session of its own: a clock already running in the tester's
        // session would take the start over. The sound server is named by PULSE_SERVER.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), NoSessionBus(FHome.path()));
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(FServer.address));
        return environment;
    }

    // Starts the installed program through its bin link two seconds before
    // 14:00 on its clock and records the announcement of 14:00. Root reads
    // any folder: asOrdinaryUser drops that right, which an ordinary user lacks.
    std::vector<float> RecordTheAnnouncementOf1400(bool asOrdinaryUser = false)
    {
        MonitorRecorder recorder(FServer.sink, FServer.address, RecorderLatencyMs(FServer.stack));
        EXPECT_TRUE(recorder.waitUntilRecording());
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HORALIA_FAKETIME_LIBRARY));
        environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2026-12-19 13:59:57"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        FProgram.setProcessEnvironment(environment);
        FProgram.setWorkingDirectory(QDir::tempPath());
        const QString program = Prefix() + QStringLiteral("/bin/horalia");
        if (asOrdinaryUser && ::geteuid() == 0)
            FProgram.start(QStringLiteral("setpriv"),
                           {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), program});
        else
            FProgram.start(program, {});
        EXPECT_TRUE(FProgram.waitForStarted());
        // The announcement, three seconds after the start, and a second of quiet after it.
        EXPECT_TRUE(recorder.waitUntilHeard(1, std::chrono::seconds(1), std::chrono::seconds(15)));
        EXPECT_EQ(FProgram.state(), QProcess::Running) << "the program ended";
        return recorder.stop();
    }

    // Finds each word where it should be: the files follow each other, so
    // each starts where the one before ends.
    static std::vector<Heard> Hear(const std::vector<float>& recording, const std::vector<QString>& files,
                                   const std::vector<bool>& ownWords)
    {
        std::vector<std::vector<float>> pieces;
        std::vector<float> whole;
        for (const QString& file : files) {
            pieces.push_back(ReadMono(file));
            whole.insert(whole.end(), pieces.back().begin(), pieces.back().end());
        }
        const long margin = RateHz / 40; // 25 ms
        const auto [loud, end] = SoundFixtures::LoudSpan(recording);
        EXPECT_GT(end, loud) << "nothing was heard";
        const long guess = long(loud) - long(SoundFixtures::LoudSpan(whole).first);
        long expected = BestMatch(recording, whole, guess - margin, guess + margin).at;
        std::vector<Heard> heard;
        for (size_t k = 0; k < files.size(); ++k) {
            const Match match = BestMatch(recording, pieces[k], expected - margin, expected + margin);
            const QString name = QFileInfo(files[k]).completeBaseName();
            heard.push_back({name.toStdString(), match.similarity, 1000.0 * double(match.at - expected) / RateHz,
                             ownWords[k] ? Similarity(recording, match.at, ReadMono(Installed(name))) : 0});
            expected = match.at + long(pieces[k].size());
        }
        return heard;
    }

    static std::string Describe(const std::vector<Heard>& heard)
    {
        std::string text;
        for (const Heard& word : heard)
            text += word.name + ": similarity " + std::to_string(word.similarity) + ", late "
                    + std::to_string(word.lateMs) + " ms, like the installed word "
                    + std::to_string(word.installedSimilarity) + "\n";
        return text;
    }

    static void Copy(const QString& from, const QString& to)
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }

    static std::unique_ptr<QTemporaryDir> FShared;
    QTemporaryDir FHome;
    TestSoundServer FServer;
    QProcess FProgram;
};

std::unique_ptr<QTemporaryDir> InstalledVoiceTest::FShared;

const char* const WordsOf1400[] = {"now", "c14", "chasov", "c0m", "minut"};
// What the clock asks for then: the word for now as said before 14.
const char* const NamesOf1400[] = {"now14", "c14", "chasov", "c0m", "minut"};

} // namespace

// Catches the user's word not played, played somewhere else, or joined to
// the installed words with a gap; and the installed words lost around it.
TEST_F(InstalledVoiceTest, OneWordOfTheUsersMixesWithTheInstalledOnesWithoutAGap)
{
    Copy(Word(QStringLiteral("c14")), UserLayer() + QStringLiteral("/c14.wav"));
    const std::vector<float> recording = RecordTheAnnouncementOf1400();
    std::vector<QString> files;
    std::vector<bool> own;
    for (const char* name : NamesOf1400) {
        own.push_back(QLatin1String(name) == QLatin1String("c14"));
        files.push_back(own.back() ? Word(QLatin1String(name)) : Installed(QLatin1String(name)));
    }
    const std::vector<Heard> heard = Hear(recording, files, own);
    for (size_t k = 0; k < heard.size(); ++k) {
        EXPECT_GT(heard[k].similarity, 0.9) << Describe(heard);
        EXPECT_LE(std::fabs(heard[k].lateMs), 1.0) << Describe(heard);
        if (own[k]) {
            EXPECT_LT(heard[k].installedSimilarity, 0.5) << Describe(heard);
        }
    }
}

// Catches words of a whole set of the user's missed, or any installed word
// still played while the user has recorded it.
TEST_F(InstalledVoiceTest, AWholeSetOfTheUsersReplacesEveryInstalledWord)
{
    // Every name the clock asks for, the five of this announcement recorded as such.
    QProcess files;
    files.start(Prefix() + QStringLiteral("/lib/horalia/horalia-voicelib"), {QStringLiteral("files")});
    ASSERT_TRUE(files.waitForFinished(30000));
    for (const QString& name :
         QString::fromUtf8(files.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Copy(Word(QStringLiteral("now")), UserLayer() + QLatin1Char('/') + name);
    std::vector<QString> spoken;
    for (const char* name : WordsOf1400) {
        Copy(Word(QLatin1String(name)), UserLayer() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".wav"));
        spoken.push_back(Word(QLatin1String(name)));
    }
    const std::vector<float> recording = RecordTheAnnouncementOf1400();
    const std::vector<Heard> heard = Hear(recording, spoken, std::vector<bool>(spoken.size(), true));
    for (const Heard& word : heard) {
        EXPECT_GT(word.similarity, 0.9) << Describe(heard);
        EXPECT_LE(std::fabs(word.lateMs), 1.0) << Describe(heard);
        EXPECT_LT(word.installedSimilarity, 0.5) << Describe(heard);
    }
}

// Catches a word of the user's in another format left unplayed (or stopping
// the rest), and check not warning of it.
TEST_F(InstalledVoiceTest, AWordInAnotherFormatPlaysAndCheckWarnsOfIt)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                {Word(QStringLiteral("now")), QStringLiteral("-r"), QStringLiteral("44100"),
                                 QStringLiteral("-c"), QStringLiteral("2"), UserLayer() + QStringLiteral("/now.wav")}),
              0);
    const std::vector<float> recording = RecordTheAnnouncementOf1400();
    // Another format may open a stream of its own: each word is looked for
    // on its own, wherever it starts after the one before.
    std::vector<std::vector<float>> pieces{ReadMono(Word(QStringLiteral("now")))};
    for (const char* name : NamesOf1400)
        if (QLatin1String(name) != QLatin1String("now14"))
            pieces.push_back(ReadMono(Installed(QLatin1String(name))));
    long from = long(SoundFixtures::LoudSpan(recording).first) - RateHz / 10;
    std::string found;
    for (const std::vector<float>& piece : pieces) {
        const Match match = BestMatch(recording, piece, from, from + RateHz / 2);
        found +=
            std::to_string(match.similarity) + " at " + std::to_string(1000.0 * double(match.at) / RateHz) + " ms\n";
        EXPECT_GT(match.similarity, 0.85) << found;
        from = match.at + long(piece.size()) - RateHz / 100;
    }

    QProcess check;
    check.setProcessEnvironment(Environment());
    check.start(Prefix() + QStringLiteral("/lib/horalia/horalia-voicelib"), {QStringLiteral("check")});
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_EQ(check.exitCode(), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("now.wav from ") + UserLayer())) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("other format: now.wav (44100 Hz, 2 channels"))) << out.toStdString();
}

// Catches an unreadable folder of the user's silencing the clock, or any of
// its words played in place of the installed ones.
TEST_F(InstalledVoiceTest, AnUnreadableFolderOfTheUsersIsPassedOver)
{
    Copy(Word(QStringLiteral("c14")), UserLayer() + QStringLiteral("/c14.wav"));
    ASSERT_EQ(::chmod(QFile::encodeName(UserLayer()).constData(), 0), 0);
    const std::vector<float> recording = RecordTheAnnouncementOf1400(true);
    ASSERT_EQ(::chmod(QFile::encodeName(UserLayer()).constData(), 0755), 0);
    std::vector<QString> files;
    for (const char* name : NamesOf1400)
        files.push_back(Installed(QLatin1String(name)));
    const std::vector<Heard> heard = Hear(recording, files, std::vector<bool>(files.size(), false));
    for (const Heard& word : heard) {
        EXPECT_GT(word.similarity, 0.9) << Describe(heard);
        EXPECT_LE(std::fabs(word.lateMs), 1.0) << Describe(heard);
    }
}
