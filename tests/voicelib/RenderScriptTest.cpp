// render.sh on small tables: a render that goes wrong must stop the build and
// leave the library as it was.
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>

#include <string>

namespace {

std::string Text(const QString& text) { return text.toStdString(); }

// A script that hangs, crashes or cannot start leaves -1 and an empty err. Since -1 also passes a
// check for "not 0", the failure tests look for text in err as well.
struct Render {
    int exitCode = -1;
    QString err;
};

class RenderScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }

    Render RenderTable(const QByteArray& table)
    {
        const QString tablePath = dir.filePath(QStringLiteral("words.tsv"));
        QFile file(tablePath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(table);
        // Closing flushes the buffered bytes; the script is another process and would otherwise
        // find the table short or empty.
        file.close();

        const QString source = QString::fromLocal8Bit(qgetenv("HORALIA_SOURCE_DIR")) + QStringLiteral("/voicelib/");
        QProcess process;
        process.start(QStringLiteral("sh"), {source + QStringLiteral("render.sh"), QStringLiteral(HORALIA_VOICE),
                                             tablePath, source + QStringLiteral("years.awk"), QStringLiteral("2006"),
                                             QStringLiteral("2006"), QStringLiteral("22050"), out,
                                             dir.filePath(QStringLiteral("work")), QStringLiteral(HORALIA_VOICECUT)});
        Render render;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            return render;
        }
        render.exitCode = process.exitCode();
        render.err = QString::fromUtf8(process.readAllStandardError());
        return render;
    }

    // WriteOnly truncates, so each call starts again from the same three bytes, whatever an
    // earlier case left.
    void PlantOldRecording()
    {
        QFile old(QDir(out).filePath(QStringLiteral("today.wav")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }

    QByteArray OldRecording()
    {
        QFile old(QDir(out).filePath(QStringLiteral("today.wav")));
        // The marker differs from "old" and from an empty file, so a failure tells a deleted
        // recording from an emptied one.
        return old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString out;
};

// A good table renders every name, the year included, in the library's one format.
TEST_F(RenderScriptTest, RendersTheTableAndTheYears)
{
    const Render render = RenderTable("# comment\n\ntoday\tсегодня\nc2f\tдве\n");
    ASSERT_EQ(render.exitCode, 0) << Text(render.err);
    for (const char* name : {"today.wav", "c2f.wav", "y2006.wav"}) {
        const SoundFixtures::SoundRead sound = SoundFixtures::ReadSound(QDir(out).filePath(QLatin1String(name)));
        ASSERT_TRUE(sound.opened) << name;
        EXPECT_EQ(sound.rate, 22050) << name;
        ASSERT_EQ(sound.channels, 1) << name;
        EXPECT_EQ(sound.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << name;
        // 22050 / 5 is 4410 samples, a fifth of a second in mono; a file with only a header fails
        // here.
        EXPECT_GT(sound.samples.size(), size_t(22050 / 5)) << name;
    }
}

// Festival answers a word it cannot say with an empty file and success: that must not pass.
TEST_F(RenderScriptTest, AnEmptyRenderFailsTheBuildAndKeepsTheOldLibrary)
{
    if (QStringLiteral(HORALIA_VOICE) != QLatin1String("festival"))
        GTEST_SKIP() << "only Festival writes empty files for words it cannot say";
    PlantOldRecording();
    // The good row comes first and has the planted file's name: a script that put words into out
    // one by one would overwrite it before failing on the second.
    const Render render = RenderTable("today\tсегодня\nhard\tъ\n");
    EXPECT_NE(render.exitCode, 0);
    EXPECT_TRUE(render.err.contains(QLatin1String("hard:"))) << Text(render.err);
    EXPECT_EQ(OldRecording(), QByteArray("old"));
}

// Input errors the synthesiser would swallow in silence are refused before it runs.
TEST_F(RenderScriptTest, RefusesBadTables)
{
    const struct {
        const char* fault;
        QByteArray table;
    } cases[] = {
        {"Windows-1251 text", "today\t\xf1\xe5\xe3\xee\xe4\xed\xff\n"},
        {"a name listed twice", "today\tсегодня\ntoday\tсейчас\n"},
        {"an upper-case name", "Today\tсегодня\n"},
        {"no words", "today\t\n"},
        {"a quote that would break Festival's script", "today\tсе\"годня\n"},
    };
    for (const auto& c : cases) {
        PlantOldRecording();
        const Render render = RenderTable(c.table);
        EXPECT_NE(render.exitCode, 0) << c.fault;
        EXPECT_TRUE(render.err.contains(QLatin1String("voicelib:"))) << c.fault << ": " << Text(render.err);
        EXPECT_EQ(OldRecording(), QByteArray("old")) << c.fault;
    }
}

} // namespace
