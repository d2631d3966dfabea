#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <string>

namespace {

// Every folder opened for listing while counting, by its real path, with how
// often; opendir() below stands in for the C library's and passes the call on.
std::map<std::string, int>* Listings = nullptr;

} // namespace

extern "C" DIR* opendir(const char* name)
{
    using OpenDir = DIR* (*)(const char*);
    static const auto real = reinterpret_cast<OpenDir>(::dlsym(RTLD_NEXT, "opendir"));
    if (Listings) {
        char* resolved = ::realpath(name, nullptr);
        ++(*Listings)[resolved ? resolved : name];
        ::free(resolved);
    }
    return real(name);
}

namespace {

// A folder tree in which lookups can go wrong: names differing only in case,
// a folder twin that does not hold the file, blanks, brackets and Cyrillic.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        FOldDirectory = QDir::currentPath();
        for (const char* file : {"voicelib/bell3.wav", "Mixed/Case/File.WAV", "dup/Bell.wav", "dup/bell.wav",
                                 "twin/inside/x.wav", "with space/odd [chars] & 'q'.wav", "Звуки/Привет.wav",
                                 "back\\slash.wav", "dup\\bell.wav"}) {
            MakeFile(QString::fromUtf8(file));
        }
        ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("Twin")));
        ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("emptydir")));
        ASSERT_TRUE(QDir::setCurrent(FRoot.path()));
    }

    void TearDown() override { QDir::setCurrent(FOldDirectory); }

    void MakeFile(const QString& relative)
    {
        const QString path = FRoot.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Root() const { return QFileInfo(FRoot.path()).canonicalFilePath(); }

    QTemporaryDir FRoot;
    QString FOldDirectory;
};

struct ResolveCase {
    const char* asked;
    const char* found;  // relative to the tree; what ResolvePath must return
};

// Would catch a lookup that ignores "\", stops after the first component,
// prefers a case-insensitive twin or a "\" read as a separator over the
// exact name, or gives up on a folder twin that lacks the rest of the path.
TEST_F(FileSystemTest, ResolvesRelativePathsComponentByComponent)
{
    const ResolveCase cases[] = {
        {"VOICELIB\\BELL3.WAV", "voicelib/bell3.wav"},
        {"voicelib\\bell3.wav", "voicelib/bell3.wav"},
        {"mixed/CASE\\file.wav", "Mixed/Case/File.WAV"},
        {"dup/Bell.wav", "dup/Bell.wav"},
        {"dup/bell.wav", "dup/bell.wav"},
        {"DUP/BELL.WAV", "dup/Bell.wav"},
        {"TWIN/INSIDE/X.WAV", "twin/inside/x.wav"},
        {"With Space\\ODD [CHARS] & 'Q'.WAV", "with space/odd [chars] & 'q'.wav"},
        {"ЗВУКИ\\ПРИВЕТ.WAV", "Звуки/Привет.wav"},
        {"./VoiceLib//Bell3.wav", "./voicelib/bell3.wav"},
        {"voicelib/../VOICELIB/BELL3.WAV", "voicelib/../voicelib/bell3.wav"},
        {"EmptyDir\\", "emptydir/"},
        {"back\\slash.wav", "back\\slash.wav"},
        {"dup\\bell.wav", "dup\\bell.wav"},
        {"DUP\\bell.wav", "dup/bell.wav"},
    };
    for (const ResolveCase& c : cases) {
        const QString asked = QString::fromUtf8(c.asked);
        EXPECT_EQ(FileSystem::ResolvePath(asked), QString::fromUtf8(c.found)) << c.asked;
    }
}

// Would catch absolute paths being resolved against the current directory
// or losing their leading "/".
TEST_F(FileSystemTest, ResolvesAbsolutePaths)
{
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/")));
    const QString asked = Root() + QStringLiteral("\\VOICELIB\\Bell3.WAV");
    EXPECT_EQ(FileSystem::ResolvePath(asked), Root() + QStringLiteral("/voicelib/bell3.wav"));
    EXPECT_FALSE(FileSystem::ExistingFile(asked).isEmpty());
    EXPECT_TRUE(FileSystem::ExistingFile(QStringLiteral("VOICELIB\\BELL3.WAV")).isEmpty());
}

// Would catch a path that cannot be found being mangled instead of passed on.
TEST_F(FileSystemTest, MissingPathKeepsItsSpellingWithSeparatorsConverted)
{
    EXPECT_EQ(FileSystem::ResolvePath(QStringLiteral("VOICELIB\\NOPE.WAV")), QStringLiteral("VOICELIB/NOPE.WAV"));
    EXPECT_EQ(FileSystem::ResolvePath(QStringLiteral("nothere\\bell3.wav")), QStringLiteral("nothere/bell3.wav"));
    EXPECT_EQ(FileSystem::ResolvePath(QString()), QString());
}

// Would catch a directory, an empty name or a missing file counting as a file.
TEST_F(FileSystemTest, ExistingFileNamesOnlyRegularFiles)
{
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"voicelib\\bell3.wav", true},
        {"VOICELIB\\BELL3.WAV", true},
        {"ЗВУКИ/привет.wav", true},
        {"with space/odd [chars] & 'q'.wav", true},
        {"voicelib", false},
        {"VOICELIB", false},
        {"emptydir\\", false},
        {"", false},
        {"voicelib\\bell4.wav", false},
        {"voicelib\\bell3.wav\\", false},
        {"back\\slash.wav", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!FileSystem::ExistingFile(QString::fromUtf8(c.path)).isEmpty(), c.exists) << c.path;
}

// Would catch the folder part losing its separator or taking the wrong one.
TEST(ExtractFilePathTest, KeepsTheFolderWithItsTrailingSeparator)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/usr/lib/horalia/horalia", "/usr/lib/horalia/"},
        {"/horalia", "/"},
        {"horalia", ""},
        {"voicelib\\bell0.wav", "voicelib\\"},
        {"dir/", "dir/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystem::ExtractFilePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.path;
}

// Would catch the executable's name being a link or a relative path, which
// would put the settings file and voicelib in the wrong folder.
TEST(ExeNameTest, IsTheRealExecutable)
{
    const QString name = FileSystem::ExeName();
    const QFileInfo info(name);
    EXPECT_TRUE(info.isAbsolute()) << name.toStdString();
    EXPECT_FALSE(info.isSymLink()) << name.toStdString();
    EXPECT_TRUE(info.isExecutable()) << name.toStdString();
    EXPECT_EQ(info.fileName(), QStringLiteral("FileSystemTest"));
}

// Would catch the current directory not changing, or a case-insensitive
// spelling of the folder not being accepted.
TEST_F(FileSystemTest, SetCurrentDirectoryChangesTheFolderRelativePathsUse)
{
    ASSERT_TRUE(FileSystem::SetCurrentDirectory(Root() + QStringLiteral("/VOICELIB")));
    EXPECT_EQ(QDir::currentPath(), Root() + QStringLiteral("/voicelib"));
    EXPECT_FALSE(FileSystem::ExistingFile(QStringLiteral("BELL3.WAV")).isEmpty());
    EXPECT_FALSE(FileSystem::SetCurrentDirectory(Root() + QStringLiteral("/missing")));
    EXPECT_EQ(QDir::currentPath(), Root() + QStringLiteral("/voicelib"));
}

// Would catch a search that tries every spelling of a path afresh: with a
// second spelling of each folder (a link to it, as a copy taken from a system
// that ignores case may leave), the ways down double with every level, and
// such a search reads the same folders thousands of times.
TEST_F(FileSystemTest, ReadsEachFolderOnceWhateverSpellingsLeadToIt)
{
    constexpr int levels = 12;
    QString folder = FRoot.filePath(QStringLiteral("deep"));
    QString asked = QStringLiteral("deep");
    for (int level = 0; level < levels; ++level) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/dA")));
        ASSERT_TRUE(QFile::link(QStringLiteral("dA"), folder + QStringLiteral("/Da")));
        folder += QStringLiteral("/dA");
        asked += QStringLiteral("/DA");
    }
    std::map<std::string, int> listings;
    Listings = &listings;
    const QString missing = FileSystem::ResolvePath(asked + QStringLiteral("/missing.wav"));
    MakeFile(QStringLiteral("deep") + QStringLiteral("/dA").repeated(levels) + QStringLiteral("/found.wav"));
    const bool found = !FileSystem::ExistingFile(asked + QStringLiteral("/FOUND.WAV")).isEmpty();
    Listings = nullptr;

    EXPECT_EQ(missing, asked + QStringLiteral("/missing.wav"));
    EXPECT_TRUE(found);
    for (const auto& [path, count] : listings)
        EXPECT_LE(count, 2) << path << " (once for each of the two lookups)";
    EXPECT_LE(listings.size(), size_t(levels + 2));
}

} // namespace
