// Runs horalia-voicelib on small voice libraries generated here.
#include "ToolRun.h"
#include "VoiceFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>
#include <sys/stat.h>

#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Without the report on the words' edges: the sawtooth files here are no
// words, and the edges have tests of their own.
QStringList Lines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("edge: ")) && !line.contains(QLatin1String("edge(s) that click")))
            lines << line;
    }
    return lines;
}

// A short tone in the given format.
void WriteWav(const QString& path, int rate, int channels, int subformat, int frames = 200)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subformat;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float((i % 50) / 100.0);
    ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList ExpectedNames()
{
    return VoiceFiles::AllNames(HORALIA_VOICE_FIRST_YEAR, HORALIA_VOICE_LAST_YEAR);
}

// A complete library folder of 22050 Hz mono 16-bit files.
class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("voicelib")));
        for (const QString& name : ExpectedNames())
            WriteWav(File(name), 22050, 1, SF_FORMAT_PCM_16);
    }

    QString Folder() const { return root.filePath(QStringLiteral("voicelib")); }
    QString File(const QString& name) const { return Folder() + QLatin1Char('/') + name; }
    ToolRun Check() const { return RunTool({QStringLiteral("check"), Folder()}); }

    QTemporaryDir root;
};

} // namespace

// Catches the tool listing other names than the program asks for, or the wrong year range.
TEST(VoicelibToolFiles, ListsEveryNameOnce)
{
    const ToolRun run = RunTool({QStringLiteral("files")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    EXPECT_EQ(lines, ExpectedNames());
    ASSERT_GE(lines.size(), 84 + 1);
    EXPECT_EQ(lines.mid(0, 84), VoiceFiles::FixedNames());
    EXPECT_EQ(lines[84], VoiceFiles::YearName(HORALIA_VOICE_FIRST_YEAR));
    EXPECT_EQ(lines.last(), VoiceFiles::YearName(HORALIA_VOICE_LAST_YEAR));
    EXPECT_TRUE(lines.contains(QStringLiteral("y2006.wav")));
}

// Catches a check that complains about a good library or exits non-zero for it.
TEST_F(Library, CompleteUniformLibraryPasses)
{
    const ToolRun run = Check();
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("%1 files").arg(ExpectedNames().size()))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("22050 Hz, 1 channel"))) << lines[0].toStdString();
}

// Catches missing files going unreported; the player finds names case-insensitively, so must the check.
TEST_F(Library, ReportsMissingFiles)
{
    ASSERT_TRUE(QFile::remove(File(QStringLiteral("c5.wav"))));
    ASSERT_TRUE(QFile::remove(File(VoiceFiles::YearName(HORALIA_VOICE_LAST_YEAR))));
    ASSERT_TRUE(QFile::rename(File(QStringLiteral("chasov.wav")), File(QStringLiteral("CHASOV.WAV"))));
    const ToolRun run = Check();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.out), QStringList({QStringLiteral("missing: c5.wav"),
                                           QStringLiteral("missing: ") + VoiceFiles::YearName(HORALIA_VOICE_LAST_YEAR)}));
    EXPECT_FALSE(run.err.isEmpty());
}

// Catches files that exist but cannot be played (garbage, empty, silent renders) passing as good.
TEST_F(Library, ReportsUndecodableFiles)
{
    WriteBytes(File(QStringLiteral("m03.wav")), QByteArray("this is not a sound file, only text\n"));
    WriteBytes(File(QStringLiteral("now.wav")), QByteArray());
    WriteWav(File(QStringLiteral("c1f.wav")), 22050, 1, SF_FORMAT_PCM_16, 0);
    // A RIFF header whose format chunk is cut off.
    QFile good(File(QStringLiteral("d1.wav")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray head = good.read(20);
    good.close();
    WriteBytes(File(QStringLiteral("d2.wav")), head);

    const ToolRun run = Check();
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("cannot decode: now.wav"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("cannot decode: c1f.wav"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("cannot decode: d2.wav"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("cannot decode: m03.wav"))) << lines[3].toStdString();
}

// Catches a file in another rate, channel count or encoding slipping through (it breaks the continuous stream).
TEST_F(Library, ReportsFilesOfAnotherFormat)
{
    WriteWav(File(QStringLiteral("c7.wav")), 16000, 1, SF_FORMAT_PCM_16);
    WriteWav(File(QStringLiteral("minut.wav")), 22050, 2, SF_FORMAT_PCM_16);
    WriteWav(File(QStringLiteral("bell4.wav")), 22050, 1, SF_FORMAT_FLOAT);
    const ToolRun run = Check();
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("other format: c7.wav (16000 Hz, 1 channel"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("other format: minut.wav (22050 Hz, 2 channels"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("other format: bell4.wav (22050 Hz, 1 channel"))) << lines[2].toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("22050 Hz, 1 channel"))) << run.err.toStdString();
}

// Catches the default folder resolved against the current directory instead of the executable.
TEST_F(Library, DefaultFolderIsBesideTheExecutable)
{
    const QString copy = root.filePath(QStringLiteral("horalia-voicelib"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HORALIA_VOICELIB_TOOL), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
    ToolRun run = RunTool({QStringLiteral("check")}, copy);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    ASSERT_TRUE(QFile::remove(File(QStringLiteral("today.wav"))));
    run = RunTool({QStringLiteral("check")}, copy);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.out), QStringList(QStringLiteral("missing: today.wav")));
}

namespace {

// The tool beside the library, as it is installed, with a folder of the
// user's (data/horalia/voicelib) and one of the system's (system/horalia/voicelib).
class LayeredLibrary : public Library {
protected:
    void SetUp() override
    {
        Library::SetUp();
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        ASSERT_TRUE(QFile::copy(QStringLiteral(HORALIA_VOICELIB_TOOL), Tool()));
        ASSERT_TRUE(QFile::setPermissions(Tool(), QFile::permissions(Tool()) | QFileDevice::ExeOwner
                                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        ASSERT_TRUE(QDir().mkpath(UserLayer()));
        ASSERT_TRUE(QDir().mkpath(SystemLayer()));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("system")));
    }

    QString Tool() const { return root.filePath(QStringLiteral("horalia-voicelib")); }
    QString UserLayer() const { return root.filePath(QStringLiteral("data/horalia/voicelib")); }
    QString SystemLayer() const { return root.filePath(QStringLiteral("system/horalia/voicelib")); }
    ToolRun CheckLayers() const { return RunTool({QStringLiteral("check")}, Tool(), 60000, FEnvironment); }

    QProcessEnvironment FEnvironment;
};

} // namespace

// Catches the check ignoring the user's and the system's folders, or not
// saying which words come from them.
TEST_F(LayeredLibrary, CheckNamesTheWordsThatOtherFoldersGive)
{
    WriteWav(UserLayer() + QStringLiteral("/now.wav"), 22050, 1, SF_FORMAT_PCM_16);
    WriteWav(SystemLayer() + QStringLiteral("/NOW.WAV"), 22050, 1, SF_FORMAT_PCM_16);
    WriteWav(SystemLayer() + QStringLiteral("/c5.wav"), 22050, 1, SF_FORMAT_PCM_16);
    WriteWav(UserLayer() + QStringLiteral("/notes.wav"), 22050, 1, SF_FORMAT_PCM_16);
    const ToolRun run = CheckLayers();
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(
        Lines(run.out),
        QStringList(
            {QStringLiteral("now.wav from ") + UserLayer(), QStringLiteral("c5.wav from ") + SystemLayer(),
             QStringLiteral("%1 with 2 file(s) from the folders above: %2 files, complete, all 22050 Hz, 1 channel, "
                            "WAV (Microsoft), Signed 16 bit PCM")
                 .arg(Folder())
                 .arg(ExpectedNames().size())}));
}

// Catches a word of the user's in another format passing (the announcement
// then breaks around it), a whole set in a format of its own failing, and a
// broken file of the user's hidden behind the installed one.
TEST_F(LayeredLibrary, CheckMeasuresTheFormatAgainstTheLibraryAsItPlays)
{
    WriteWav(UserLayer() + QStringLiteral("/chasov.wav"), 44100, 2, SF_FORMAT_PCM_16);
    WriteBytes(UserLayer() + QStringLiteral("/c7.wav"), QByteArray("RIFF, and nothing more"));
    ToolRun run = CheckLayers();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.out).mid(0, 2), QStringList({QStringLiteral("c7.wav from ") + UserLayer(),
                                                     QStringLiteral("chasov.wav from ") + UserLayer()}));
    EXPECT_TRUE(run.out.contains(QStringLiteral("\ncannot decode: c7.wav ("))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\nother format: chasov.wav (44100 Hz, 2 channels")))
        << run.out.toStdString();

    ASSERT_TRUE(QFile::remove(UserLayer() + QStringLiteral("/c7.wav")));
    for (const QString& name : ExpectedNames())
        WriteWav(UserLayer() + QLatin1Char('/') + name, 16000, 1, SF_FORMAT_PCM_16);
    run = CheckLayers();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Lines(run.out).last().endsWith(QStringLiteral("complete, all 16000 Hz, 1 channel, WAV (Microsoft), "
                                                              "Signed 16 bit PCM")))
        << run.out.toStdString();
}

// Catches an unreadable folder of the user's stopping the check, or passing
// unmentioned while the clock plays the installed words instead.
TEST_F(LayeredLibrary, CheckReportsAnUnreadableFolderAndGoesOn)
{
    WriteWav(UserLayer() + QStringLiteral("/now.wav"), 44100, 2, SF_FORMAT_PCM_16);
    ASSERT_EQ(::chmod(QFile::encodeName(UserLayer()).constData(), 0), 0);
    const ToolRun asUser = RunToolAsOrdinaryUser(Tool(), {QStringLiteral("check")}, FEnvironment);
    ASSERT_EQ(::chmod(QFile::encodeName(UserLayer()).constData(), 0755), 0);
    EXPECT_EQ(asUser.exitCode, 1);
    EXPECT_EQ(Lines(asUser.out), QStringList(QStringLiteral("cannot read: %1 (skipped)").arg(UserLayer())));
}

// Catches a missing folder reported as a good library.
TEST(VoicelibToolCheck, MissingFolderFails)
{
    QTemporaryDir root;
    const ToolRun run = RunTool({QStringLiteral("check"), root.filePath(QStringLiteral("nowhere"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("nowhere"))) << run.err.toStdString();
}

// Catches the phrase command disagreeing with the program's expansion or succeeding on a bad moment.
TEST(VoicelibToolPhrase, PrintsThePlaylist)
{
    ToolRun run = RunTool({QStringLiteral("phrase"), QStringLiteral("31.12.2006 21:01:00"), QStringLiteral("today"),
                       QStringLiteral("WEEKDAY"), QStringLiteral("DAY"), QStringLiteral("MONTH"), QStringLiteral("YEAR"),
                       QStringLiteral("NOW"), QStringLiteral("HOUR"), QStringLiteral("MINUTE"),
                       QStringLiteral("voicelib\\bell3.wav")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(
        run.out,
        QStringLiteral("voicelib\\today.wav|voicelib\\d7.wav|voicelib\\c30.wav|voicelib\\c1d.wav|voicelib\\m12.wav|"
                       "voicelib\\y2006.wav|voicelib\\now21.wav|voicelib\\c20.wav|voicelib\\c1.wav|voicelib\\chas.wav|"
                       "voicelib\\c1f.wav|voicelib\\minuta.wav|VOICELIB\\BELL3.WAV\n"));

    run = RunTool({QStringLiteral("phrase"), QStringLiteral("19.12.2026 14:00:00")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("\n"));

    for (const QString& moment : {QStringLiteral("31.12.2006 21:01"), QStringLiteral("HOUR"), QString(),
                                  QStringLiteral("30.02.2024 12:00:00")}) {
        run = RunTool({QStringLiteral("phrase"), moment, QStringLiteral("NOW")});
        EXPECT_EQ(run.exitCode, 1) << moment.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << moment.toStdString();
        EXPECT_EQ(Lines(run.err).size(), 1) << run.err.toStdString();
    }
}

// Catches help asked for and refused as a mistake, or written where a pager
// or a pipe does not read it.
TEST(VoicelibToolUsage, HelpGoesToTheStandardOutput)
{
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ToolRun run = RunTool({option});
        EXPECT_EQ(run.exitCode, 0) << option.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("usage: horalia-voicelib files\n"))) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// Catches a command line mistake treated as success.
TEST(VoicelibToolUsage, UnknownCommandsAreRefused)
{
    for (const QStringList& args : {QStringList(), QStringList{QStringLiteral("speak")}, QStringList{QStringLiteral("phrase")},
                                    QStringList{QStringLiteral("files"), QStringLiteral("x")},
                                    QStringList{QStringLiteral("check"), QStringLiteral("a"), QStringLiteral("b")}}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage:")));
    }
}
