// horalia-voicelib install and uninstall: the user's own recordings put into
// their voice folder and taken out again.
#include "SoundFixtures.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <sys/stat.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QStringList Lines(const QString& text, const QString& prefix)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix))
            lines << line.mid(prefix.size());
    }
    return lines;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The tool installed beside a library of 22050 Hz mono words, a folder of
// the user's recordings (mine/) and the user's data folder (data/).
class VoicelibInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("prog/voicelib")));
        ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("mine")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(HORALIA_VOICELIB_TOOL), Tool()));
        ASSERT_TRUE(QFile::setPermissions(Tool(), QFile::permissions(Tool()) | QFileDevice::ExeOwner));
        for (const char* name : {"now.wav", "c14.wav", "chasov.wav"})
            Tone(FRoot.filePath(QStringLiteral("prog/voicelib/") + QLatin1String(name)), 22050, 1);
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FRoot.filePath(QStringLiteral("data")));
    }

    QString Tool() const { return FRoot.filePath(QStringLiteral("prog/horalia-voicelib")); }
    QString Mine(const QString& name = QString()) const { return FRoot.filePath(QStringLiteral("mine/") + name); }
    QString Layer() const { return FRoot.filePath(QStringLiteral("data/horalia/voicelib")); }
    QSet<QString> LayerFiles() const
    {
        const QStringList files =
            QDir(Layer()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        return QSet<QString>(files.begin(), files.end());
    }

    static void Tone(const QString& path, int rate, int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        ASSERT_TRUE(SoundFixtures::WriteTone(path, {format, rate, channels, 440, 200})) << path.toStdString();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    ToolRun Run(const QStringList& arguments, const QByteArray& input = QByteArray()) const
    {
        return RunTool(arguments, Tool(), 60000, FEnvironment, input);
    }

    QTemporaryDir FRoot;
    QProcessEnvironment FEnvironment;
};

} // namespace

// Catches a file that would not play whole (cut off, not WAV, not decodable),
// or under a name the clock never asks for, reaching the user's folder; a
// good file left out or changed on the way; a staged copy left behind; and
// an older spelling of an installed word left to shadow it.
TEST_F(VoicelibInstall, InstallsTheGoodFilesAndListsTheRest)
{
    Tone(Mine(QStringLiteral("now.wav")), 22050, 1);
    Tone(Mine(QStringLiteral("Now.wav")), 22050, 1);
    Tone(Mine(QStringLiteral("C14.WAV")), 22050, 1);
    Tone(Mine(QStringLiteral("chasov.wav")), 44100, 2);
    Tone(Mine(QStringLiteral("y2150.wav")), 22050, 1);
    Tone(Mine(QStringLiteral("minut.wav")), 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    Tone(Mine(QStringLiteral("hello.wav")), 22050, 1);
    Write(Mine(QStringLiteral("c5.wav")), Bytes(Mine(QStringLiteral("now.wav"))).left(2000));
    Write(Mine(QStringLiteral("c6.wav")), QByteArray());
    Write(Mine(QStringLiteral("notes.txt")), QByteArray("my voice\n"));
    ASSERT_TRUE(QDir(Mine()).mkdir(QStringLiteral("d1.wav")));
    // What the user's folder held before: another spelling of now.wav, and a word kept as it is.
    ASSERT_TRUE(QDir().mkpath(Layer()));
    Tone(Layer() + QStringLiteral("/NOW.WAV"), 16000, 1);
    Tone(Layer() + QStringLiteral("/m01.wav"), 16000, 1);

    const ToolRun run = Run({QStringLiteral("install"), Mine()});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(Lines(run.out, QStringLiteral("installed: ")),
              QStringList({QStringLiteral("c14.wav (from C14.WAV)"), QStringLiteral("chasov.wav"),
                           QStringLiteral("now.wav"), QStringLiteral("y2150.wav")}));
    QStringList skipped = Lines(run.out, QStringLiteral("skipped: "));
    // libsndfile's own words for an empty file.
    const auto empty = std::find_if(skipped.begin(), skipped.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("c6.wav (cannot decode: "));
    });
    ASSERT_NE(empty, skipped.end()) << run.out.toStdString();
    skipped.erase(empty);
    EXPECT_EQ(
        QSet<QString>(skipped.begin(), skipped.end()),
        QSet<QString>({QStringLiteral("Now.wav (another spelling of now.wav)"),
                       QStringLiteral("c5.wav (cannot decode: data cut off after 1956 of 8820 bytes)"),
                       QStringLiteral("d1.wav (a folder)"), QStringLiteral("hello.wav (not a name the clock asks for)"),
                       QStringLiteral("minut.wav (not a WAV file but FLAC (Free Lossless Audio Codec))"),
                       QStringLiteral("notes.txt (not a name the clock asks for)")}))
        << run.out.toStdString();
    EXPECT_EQ(Lines(run.out, QStringLiteral("note: ")),
              QStringList(QStringLiteral("chasov.wav is 44100 Hz, 2 channels, WAV (Microsoft), Signed 16 bit PCM, "
                                         "the installed one 22050 Hz, 1 channel, WAV (Microsoft), Signed 16 bit PCM: "
                                         "it plays with a short break around it")));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("4 file(s) installed into %1, 7 skipped\n").arg(Layer())))
        << run.out.toStdString();

    EXPECT_EQ(LayerFiles(),
              QSet<QString>({QStringLiteral("c14.wav"), QStringLiteral("chasov.wav"), QStringLiteral("now.wav"),
                             QStringLiteral("y2150.wav"), QStringLiteral("m01.wav")}));
    const struct {
        const char* installed;
        const char* source;
    } copies[] = {{"c14.wav", "C14.WAV"}, {"chasov.wav", "chasov.wav"}, {"now.wav", "now.wav"}};
    for (const auto& copy : copies)
        EXPECT_EQ(Bytes(Layer() + QLatin1Char('/') + QLatin1String(copy.installed)),
                  Bytes(Mine(QLatin1String(copy.source))))
            << copy.installed;
}

// Catches an empty or wholly refused folder reported as a success, or the
// user's folder made (or left half-filled) when nothing can go in.
TEST_F(VoicelibInstall, NothingGoodCopiesNothing)
{
    Tone(Mine(QStringLiteral("song.wav")), 22050, 1);
    Write(Mine(QStringLiteral("now.wav")), QByteArray("not a sound"));
    ToolRun run = Run({QStringLiteral("install"), Mine()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("0 file(s) installed into %1, 2 skipped\n").arg(Layer())))
        << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Layer()));

    // The user's folder cannot be made: a file stands where it would go.
    Tone(Mine(QStringLiteral("c1.wav")), 22050, 1);
    ASSERT_TRUE(QDir().mkpath(FRoot.filePath(QStringLiteral("data"))));
    Write(FRoot.filePath(QStringLiteral("data/horalia")), QByteArray());
    run = Run({QStringLiteral("install"), Mine()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot make the folder"))) << run.err.toStdString();
    EXPECT_TRUE(Lines(run.out, QStringLiteral("installed: ")).isEmpty());

    run = Run({QStringLiteral("install"), Mine(QStringLiteral("nowhere"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("nowhere: not a folder"))) << run.err.toStdString();
}

// Catches the user's folder removed without a yes, kept after one, or the
// answer read from anywhere but the standard input.
TEST_F(VoicelibInstall, UninstallRemovesTheFolderOnlyWhenTheAnswerIsYes)
{
    const struct {
        QStringList arguments;
        QByteArray answer;
        bool removed;
    } cases[] = {
        {{QStringLiteral("uninstall")}, QByteArray(), false},
        {{QStringLiteral("uninstall")}, "n\n", false},
        {{QStringLiteral("uninstall")}, "oui\n", false},
        {{QStringLiteral("uninstall")}, "y\n", true},
        {{QStringLiteral("uninstall")}, " YES \n", true},
        {{QStringLiteral("uninstall"), QStringLiteral("--yes")}, QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString() + " <<< " + c.answer.toStdString());
        ASSERT_TRUE(QDir().mkpath(Layer() + QStringLiteral("/sub")));
        Tone(Layer() + QStringLiteral("/now.wav"), 22050, 1);
        const ToolRun run = Run(c.arguments, c.answer);
        EXPECT_EQ(run.exitCode, c.removed ? 0 : 1) << run.err.toStdString();
        EXPECT_EQ(!QFileInfo::exists(Layer()), c.removed);
        EXPECT_EQ(!QFileInfo::exists(QFileInfo(Layer()).path()), c.removed) << "the emptied horalia folder";
        EXPECT_EQ(run.out.contains(QStringLiteral("[y/N]")), c.arguments.size() == 1) << run.out.toStdString();
    }
    const ToolRun run = Run({QStringLiteral("uninstall")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("no voice of your own in %1\n").arg(Layer()));
}

// Catches an uninstall that follows a link and deletes the recordings it points to.
TEST_F(VoicelibInstall, UninstallOfALinkedFolderKeepsTheRecordings)
{
    Tone(Mine(QStringLiteral("now.wav")), 22050, 1);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Layer()).path()));
    ASSERT_TRUE(QFile::link(Mine(), Layer()));
    const ToolRun run = Run({QStringLiteral("uninstall"), QStringLiteral("--yes")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo(Layer()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(Mine(QStringLiteral("now.wav"))));
}

namespace {

// A pipe named like a word would wait for a writer for ever, a device or a
// huge file would be read without end: each is skipped at once, the rest installed.
TEST_F(VoicelibInstall, SkipsWhatIsNoWordFileWithoutWaitingOnIt)
{
    Tone(Mine(QStringLiteral("c14.wav")), 22050, 1);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Mine(QStringLiteral("now.wav"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Mine(QStringLiteral("chas.wav"))));
    QFile huge(Mine(QStringLiteral("chasov.wav")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(64) << 20));
    huge.close();

    const ToolRun run = RunTool({QStringLiteral("install"), Mine()}, Tool(), 20000, FEnvironment);
    ASSERT_NE(run.exitCode, -1) << "install hung";
    EXPECT_EQ(Lines(run.out, QStringLiteral("installed: ")), QStringList{QStringLiteral("c14.wav")});
    const QStringList skipped = Lines(run.out, QStringLiteral("skipped: "));
    EXPECT_EQ(skipped.size(), 3) << run.out.toStdString();
    for (const char* name : {"now.wav (", "chas.wav (", "chasov.wav ("})
        EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(),
                                [&](const QString& line) { return line.startsWith(QLatin1String(name)); }))
            << name << " in " << run.out.toStdString();
}

// A tone under every name the clock asks for, and the layer's files once the
// tool, started on them, has come as far as making the layer.
class VoicelibInstallRace : public VoicelibInstall {
protected:
    void SetUp() override
    {
        VoicelibInstall::SetUp();
        FNames = Run({QStringLiteral("files")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(FNames.size(), 100);
        for (const QString& name : FNames)
            Tone(Mine(name), 22050, 1);
    }

    void StartInstall()
    {
        FInstall.setProcessEnvironment([this] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(FEnvironment);
            return environment;
        }());
        FInstall.start(Tool(), {QStringLiteral("install"), Mine()});
        ASSERT_TRUE(FInstall.waitForStarted());
        // Every file has been checked by the time the layer is made.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(Layer()) && FInstall.state() == QProcess::Running && waited.elapsed() < 20000)
            QThread::usleep(200);
        ASSERT_TRUE(QFileInfo::exists(Layer())) << "the layer was never made";
    }

    QStringList Hidden() const
    {
        return QDir(Layer()).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(QRegularExpression("^\\."));
    }

    QStringList FNames;
    QProcess FInstall;
};

// Catches a file swapped for a FIFO between its check and its copy holding
// the install for ever: the name was opened again, waiting for a writer.
TEST_F(VoicelibInstallRace, AFileSwappedForAFifoAfterItsCheckHoldsNothing)
{
    StartInstall();
    // The last ones are copied last.
    for (int i = FNames.size() - 1; i >= FNames.size() / 2; --i) {
        const QByteArray path = QFile::encodeName(Mine(FNames[i]));
        ASSERT_EQ(::unlink(path.constData()), 0);
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    }
    const bool ended = FInstall.waitForFinished(20000);
    if (!ended)
        FInstall.kill();
    ASSERT_TRUE(ended) << "install hung on a FIFO";
    EXPECT_EQ(Hidden(), QStringList());
}

// Catches an install killed half-way leaving its staged copies in the
// user's folder for good (184 hidden files before).
TEST_F(VoicelibInstallRace, AKilledInstallLeavesNothingStaged)
{
    StartInstall();
    QThread::msleep(5);
    FInstall.kill();
    FInstall.waitForFinished();
    // A copy being put in place at the kill is cleared by the next run.
    EXPECT_EQ(Run({QStringLiteral("install"), Mine()}).exitCode, 0);
    EXPECT_EQ(Hidden(), QStringList());
    EXPECT_EQ(LayerFiles().size(), FNames.size());
}

// A copy that the disk cannot take says why, as the system says it, not "Unknown error".
TEST_F(VoicelibInstall, AFailedCopySaysWhatTheSystemSaid)
{
    Tone(Mine(QStringLiteral("c14.wav")), 22050, 1);
    // A limit on the size of files written stands in for a full disk: the
    // write fails the same way, with its own reason.
    const ToolRun run = RunTool(
        {QStringLiteral("-c"), QStringLiteral("ulimit -f 4; trap '' XFSZ; exec \"$0\" install \"$1\""), Tool(), Mine()},
        QStringLiteral("sh"), 20000, FEnvironment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("File too large"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("Unknown error"))) << run.err.toStdString();
}

} // namespace

namespace {

double RmsDb(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return 10 * std::log10(std::max(sum / double(std::max<size_t>(samples.size(), 1)), 1e-20));
}

std::vector<float> Samples(const QString& path)
{
    return SoundFixtures::ReadSound(path).samples;
}

// A microphone recording: 300 ms of silence, then a sound cut in at full
// swing and cut off in the middle, 10 dB quieter than the library (whose
// words, tones at amplitude 0.5, stand at -9 dBFS).
// A cut tone after leadMs of silence.
void WriteRecording(const QString& path, int leadMs = 300)
{
    std::vector<float> samples(size_t(22050 * leadMs / 1000), 0.0f);
    for (int n = 0; n < 22050 * 4 / 10; ++n)
        samples.push_back(float(0.5 * std::pow(10.0, -10.0 / 20) * std::cos(2 * M_PI * 440 * n / 22050.0)));
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
}

} // namespace

// check names the edges a listener would hear: the click of each cut and the
// pause of a silence; 80 ms before «пять» is its closure, 300 ms a pause still.
TEST_F(VoicelibInstall, CheckNamesAbruptEdgesAndLongSilence)
{
    WriteRecording(Mine(QStringLiteral("now.wav")));
    WriteRecording(Mine(QStringLiteral("c5.wav")), 80);
    WriteRecording(Mine(QStringLiteral("c6.wav")));
    const ToolRun run = Run({QStringLiteral("check"), Mine()});
    const QStringList edges = Lines(run.out, QStringLiteral("edge: "));
    // Measured in 5 ms blocks.
    const QStringList expected = {QStringLiteral("now.wav starts abruptly"), QStringLiteral("now.wav ends abruptly"),
                                  QStringLiteral("now.wav begins with 29"),  QStringLiteral("c5.wav starts abruptly"),
                                  QStringLiteral("c5.wav ends abruptly"),    QStringLiteral("c6.wav starts abruptly"),
                                  QStringLiteral("c6.wav ends abruptly"),    QStringLiteral("c6.wav begins with 29")};
    ASSERT_EQ(edges.size(), expected.size()) << run.out.toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(edges[i].startsWith(expected[i])) << edges[i].toStdString();
}

// install --trim: the copy starts and ends without a click or a pause at the
// library's level, what changed is said, and the user's own file is untouched.
TEST_F(VoicelibInstall, TrimmingInstallsACleanCopyAndKeepsTheOriginal)
{
    WriteRecording(Mine(QStringLiteral("now.wav")));
    const QByteArray original = Bytes(Mine(QStringLiteral("now.wav")));
    const ToolRun run = Run({QStringLiteral("install"), QStringLiteral("--trim"), Mine()});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList changes = Lines(run.out, QStringLiteral("trimmed: "));
    ASSERT_EQ(changes.size(), 1) << run.out.toStdString();
    const QRegularExpressionMatch louder = QRegularExpression(QStringLiteral("([0-9.]+) dB louder")).match(changes[0]);
    ASSERT_TRUE(louder.hasMatch()) << changes[0].toStdString();
    EXPECT_NEAR(louder.captured(1).toDouble(), 10.0, 0.5) << changes[0].toStdString();
    EXPECT_EQ(Bytes(Mine(QStringLiteral("now.wav"))), original);

    const ToolRun check = Run({QStringLiteral("check"), Layer()});
    EXPECT_TRUE(Lines(check.out, QStringLiteral("edge: ")).isEmpty()) << check.out.toStdString();
    const std::vector<float> copy = Samples(Layer() + QStringLiteral("/now.wav"));
    EXPECT_NEAR(RmsDb(copy), -9.0, 1.0);
    EXPECT_LT(copy.size(), size_t(22050) * 45 / 100) << "the silence is still there";
}
