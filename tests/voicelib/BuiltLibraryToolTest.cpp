// horalia-voicelib run on the library that the build rendered beside the executable.
#include "ToolRun.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <string>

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

} // namespace
