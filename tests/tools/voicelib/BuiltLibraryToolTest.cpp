// horalia-voicelib run on the library that the build rendered beside the executable.
#include "MonitorRecorder.h"
#include "SoundFixtures.h"
#include "ToolRun.h"
#include "VoiceFiles.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sndfile.h>

#include <string>
#include <vector>

namespace {

std::string Text(const QString& text) { return text.toStdString(); }

QString LibraryDir()
{
    return QString::fromLocal8Bit(qgetenv("HORALIA_RUNTIME_DIR")) + QStringLiteral("/voicelib");
}

// The renderer and the program disagree on a name: the program would ask for a file that is not there.
TEST(BuiltLibraryToolTest, EveryNameTheToolListsWasRendered)
{
    const ToolRun run = RunTool({QStringLiteral("files")});
    ASSERT_EQ(run.exitCode, 0) << Text(run.err);
    const QStringList names = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo(QDir(LibraryDir()).filePath(name)).isFile()) << Text(name);
}

// The tool's own check (present, decodable, one format) passes on what the build made.
TEST(BuiltLibraryToolTest, CheckPassesOnTheBuiltLibrary)
{
    const ToolRun run = RunTool({QStringLiteral("check"), LibraryDir()});
    EXPECT_EQ(run.exitCode, 0) << Text(run.out + run.err);
}

// The whole date-and-time sentence finds a recording for each of its words.
TEST(BuiltLibraryToolTest, LongestAnnouncementPlaysOnlyRenderedFiles)
{
    const ToolRun run = RunTool({QStringLiteral("phrase"), QStringLiteral("31.12.2006 21:01:00"),
        QStringLiteral("TODAY"), QStringLiteral("WEEKDAY"), QStringLiteral("DAY"), QStringLiteral("MONTH"),
        QStringLiteral("YEAR"), QStringLiteral("NOW"), QStringLiteral("HOUR"), QStringLiteral("MINUTE")});
    ASSERT_EQ(run.exitCode, 0) << Text(run.err);
    const QStringList paths = run.out.trimmed().split(QLatin1Char('|'));
    EXPECT_EQ(paths.size(), 12);
    for (QString path : paths) {
        ASSERT_TRUE(path.startsWith(QLatin1String("voicelib\\"))) << Text(path);
        EXPECT_TRUE(QFileInfo(QDir(LibraryDir()).filePath(path.mid(9))).isFile()) << Text(path);
    }
}

std::vector<float> Samples(const QString& path, int& rate)
{
    const SoundFixtures::SoundRead sound = SoundFixtures::ReadSound(path);
    rate = sound.rate;
    return sound.samples;
}

const QStringList PhraseArguments = {QStringLiteral("phrase"), QStringLiteral("31.12.2006 21:01:00"), QStringLiteral("NOW"),
                             QStringLiteral("HOUR"), QStringLiteral("MINUTE")};
// The word for now as said before 21 is optional: now.wav stands in.
const char* const PhraseFiles[] = {"now21", "c20", "c1", "chas", "c1f", "minuta"};

// --wav writes the words one after the other, sample for sample as the
// player plays them: nothing left out, added between or reordered.
TEST(BuiltLibraryToolTest, PhraseWavHoldsTheWordsJoined)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("phrase.wav"));
    const ToolRun run = RunTool(QStringList(PhraseArguments) << QStringLiteral("--wav") << wave);
    ASSERT_EQ(run.exitCode, 0) << Text(run.err);
    std::vector<float> expected;
    int rate = 0;
    for (const char* name : PhraseFiles) {
        QString file = LibraryDir() + QLatin1Char('/') + QLatin1String(name) + ".wav";
        if (!QFileInfo::exists(file))
            file = LibraryDir() + QLatin1Char('/') + VoiceFiles::StandInFor(QLatin1String(name) + ".wav");
        const std::vector<float> word = Samples(file, rate);
        ASSERT_FALSE(word.empty()) << name;
        expected.insert(expected.end(), word.begin(), word.end());
    }
    int joinedRate = 0;
    EXPECT_EQ(Samples(wave, joinedRate), expected);
    EXPECT_EQ(joinedRate, rate);
}

// --play is heard through the clock's own player, the whole phrase at once.
TEST(BuiltLibraryToolTest, PhrasePlayIsHeardWhole)
{
    const QString sink = qEnvironmentVariable("HORALIA_TEST_SINK");
    if (sink.isEmpty())
        GTEST_SKIP() << "needs the test sink: run under scripts/with-services.sh";
    size_t frames = 0;
    for (const char* name : PhraseFiles) {
        int rate = 0;
        frames += Samples(LibraryDir() + QLatin1Char('/') + QLatin1String(name) + ".wav", rate).size();
    }
    MonitorRecorder recorder(sink.toStdString());
    ASSERT_TRUE(recorder.waitUntilRecording());
    const ToolRun run = RunTool(QStringList(PhraseArguments) << QStringLiteral("--play"));
    const std::vector<float> recording = recorder.stop();
    ASSERT_EQ(run.exitCode, 0) << Text(run.err);
    const auto [begin, end] = SoundFixtures::LoudSpan(recording);
    ASSERT_GT(end, begin) << "nothing was heard";
    // The loud span leaves out the quiet edges of the first and the last word.
    EXPECT_NEAR(double(end - begin) / MonitorRecorder::RateHz, double(frames) / MonitorRecorder::RateHz, 0.15);
}

} // namespace
