// The layered lookup of voice files: the user's folder over the system's over
// the library beside the executable, and the player that plays through it.
#include "CPlayer.h"
#include "RecordingSoundService.h"
#include "VoiceLayers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

void MakeFile(const QString& path, mode_t mode = 0644)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Three layers in a folder that any user may enter: user/, sys1/, sys2/.
class VoiceLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(FRoot.path()).constData(), 0755), 0);
        for (const char* layer : {"user", "sys1", "sys2"})
            ASSERT_TRUE(QDir(FRoot.path()).mkpath(L(layer)));
    }

    QString Layer(const char* layer) const { return FRoot.filePath(L(layer)); }
    QString File(const char* layer, const char* name) const { return Layer(layer) + QLatin1Char('/') + L(name); }
    QStringList Folders() const { return {Layer("user"), Layer("sys1"), Layer("sys2")}; }

    QTemporaryDir FRoot;
};

} // namespace

// Catches a lower layer winning over a higher one, a case-insensitive match
// missed or preferred over the exact spelling, and a user's own sound file
// (not spelt as a library path) taken for a word of the library.
TEST_F(VoiceLayersTest, LocateTakesTheHighestLayerThatHoldsTheWord)
{
    for (const char* file : {"user/now.wav", "sys1/now.wav", "sys2/now.wav", "sys1/c14.wav", "sys2/c14.wav",
                             "sys2/chasov.wav", "user/bell3.wav", "user/Minut.wav", "user/minut.wav", "user/MINUTA.wav",
                             "user/alarm.wav", "user/c0.wav/inside.wav"})
        MakeFile(FRoot.filePath(L(file)));
    VoiceLayers layers(Folders());
    const struct {
        const char* entry;
        const char* played; // relative to the root, or the entry itself
    } cases[] = {
        {"voicelib\\now.wav", "user/now.wav"},
        {"voicelib\\c14.wav", "sys1/c14.wav"},
        {"voicelib\\chasov.wav", "sys2/chasov.wav"},
        {"VOICELIB\\BELL3.WAV", "user/bell3.wav"},
        {"voicelib\\minut.wav", "user/minut.wav"},
        {"voicelib\\MINUT.WAV", "user/Minut.wav"},
        {"voicelib\\minuta.wav", "user/MINUTA.wav"},
        // Not in any layer, or not a word of the library: resolved beside the executable as before.
        {"voicelib\\c5.wav", "voicelib\\c5.wav"},
        {"voicelib\\c0.wav", "voicelib\\c0.wav"},
        {"alarm.wav", "alarm.wav"},
        {"voicelib/now.wav", "voicelib/now.wav"},
        {"voicelib\\user\\now.wav", "voicelib\\user\\now.wav"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString played = L(c.played);
        const QString expected =
            played.contains(QLatin1Char('/')) && !played.startsWith(L("voicelib")) ? FRoot.filePath(played) : played;
        EXPECT_EQ(layers.Locate(L(c.entry)), expected) << c.entry;
    }
    EXPECT_EQ(layers.Find(L("c14.wav")).layer, 1);
    EXPECT_EQ(layers.Find(L("c5.wav")).layer, -1);
}

// Catches a minute recording (or one of now before an hour) that drowns the
// word the user recorded in a higher layer, or a missing one that silences
// the word instead of falling back to its own file.
TEST_F(VoiceLayersTest, APlaceNameGivesWayToTheWordInAHigherLayer)
{
    for (const char* file : {"user/c5.wav", "sys2/c5m.wav", "sys2/c7.wav", "sys1/c9m.wav", "sys1/c9.wav", "sys2/c9.wav",
                             "user/c40m.wav", "user/now.wav", "sys2/now5.wav", "sys2/now6.wav", "sys2/now.wav"})
        MakeFile(FRoot.filePath(L(file)));
    VoiceLayers layers(Folders());
    const struct {
        const char* entry;
        const char* played;
    } cases[] = {
        {"voicelib\\c5m.wav", "user/c5.wav"},    // the user's own number over the library's minute file
        {"voicelib\\c7m.wav", "sys2/c7.wav"},    // no minute file anywhere
        {"voicelib\\c9m.wav", "sys1/c9m.wav"},   // both in one layer: the minute file
        {"voicelib\\c40m.wav", "user/c40m.wav"}, // no number at all
        {"voicelib\\c8m.wav", "voicelib\\c8m.wav"}, {"voicelib\\c5.wav", "user/c5.wav"},
        {"voicelib\\now5.wav", "user/now.wav"}, // the user's own word for now
        {"voicelib\\now7.wav", "user/now.wav"}, // none for that hour
    };
    for (const auto& c : cases) {
        const QString played = L(c.played);
        EXPECT_EQ(layers.Locate(L(c.entry)), played.startsWith(L("voicelib")) ? played : FRoot.filePath(played))
            << c.entry;
    }
}

// Catches a kept listing that hides a word the user has just added (within
// the same tick of the folder's clock), or still offers one removed, or a
// folder that appears, goes or is replaced after the first look.
TEST_F(VoiceLayersTest, ChangesToTheFoldersAreSeenAtTheNextLookup)
{
    MakeFile(File("sys1", "now.wav"));
    VoiceLayers layers(Folders());
    EXPECT_EQ(layers.Find(L("now.wav")).path, File("sys1", "now.wav"));

    MakeFile(File("user", "NOW.WAV"));
    EXPECT_EQ(layers.Find(L("now.wav")).path, File("user", "NOW.WAV"));
    MakeFile(File("user", "now.wav"));
    EXPECT_EQ(layers.Find(L("now.wav")).path, File("user", "now.wav"));

    ASSERT_TRUE(QFile::remove(File("user", "now.wav")));
    ASSERT_TRUE(QFile::remove(File("user", "NOW.WAV")));
    EXPECT_EQ(layers.Find(L("now.wav")).path, File("sys1", "now.wav"));

    ASSERT_TRUE(QDir(Layer("user")).removeRecursively());
    EXPECT_EQ(layers.Find(L("now.wav")).layer, 1);
    EXPECT_EQ(layers.States().front(), VoiceLayer::State::Missing);
    MakeFile(File("user", "now.wav"));
    EXPECT_EQ(layers.Find(L("now.wav")).layer, 0);

    // Replaced by another folder of the same name.
    ASSERT_TRUE(QDir(FRoot.path()).rename(L("user"), L("old")));
    MakeFile(File("user", "c1.wav"));
    EXPECT_EQ(layers.Find(L("now.wav")).layer, 1);
    EXPECT_EQ(layers.Find(L("c1.wav")).layer, 0);
}

// Catches the kept listing going stale once it is trusted: long after the
// first look, a new word is still noticed from the folder's changed stamp.
TEST_F(VoiceLayersTest, AWordAddedLongAfterTheFirstLookIsFound)
{
    constexpr std::chrono::milliseconds trustAfter{20};
    VoiceLayers layers(Folders(), trustAfter);
    EXPECT_EQ(layers.Find(L("now.wav")).layer, -1);
    std::this_thread::sleep_for(3 * trustAfter);
    EXPECT_EQ(layers.Find(L("now.wav")).layer, -1); // read again, now trusted
    MakeFile(File("sys2", "now.wav"));
    EXPECT_EQ(layers.Find(L("now.wav")).layer, 2);
}

// Catches a layer path that is not a folder, a folder or a dangling link
// under a word's name, being taken for a recording.
TEST_F(VoiceLayersTest, OnlyRegularFilesInFoldersCount)
{
    ASSERT_TRUE(QDir(FRoot.path()).rmdir(L("user")));
    MakeFile(Layer("user"));
    ASSERT_TRUE(QDir(Layer("sys1")).mkdir(L("now.wav")));
    ASSERT_TRUE(QFile::link(File("sys2", "gone.wav"), File("sys1", "c1.wav")));
    MakeFile(File("sys2", "now.wav"));
    MakeFile(File("sys2", "c1.wav"));
    MakeFile(File("sys2", "real.wav"));
    ASSERT_TRUE(QFile::link(File("sys2", "real.wav"), File("sys1", "c2.wav")));
    VoiceLayers layers(Folders());
    EXPECT_EQ(layers.Find(L("now.wav")).path, File("sys2", "now.wav"));
    EXPECT_EQ(layers.Find(L("c1.wav")).path, File("sys2", "c1.wav"));
    EXPECT_EQ(layers.Find(L("c2.wav")).path, File("sys1", "c2.wav"));
    const std::vector<VoiceLayer::State> states = layers.States();
    EXPECT_EQ(states, (std::vector<VoiceLayer::State>{VoiceLayer::State::Missing, VoiceLayer::State::Listed,
                                                      VoiceLayer::State::Listed}));
}

namespace {

// Runs check in a child process as a user without the right to read
// everything (root reads any folder); true when it returned true.
bool AsOrdinaryUser(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t nobody = 65534;
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0
                             && ::setresuid(nobody, nobody, nobody) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Catches an unreadable folder or file of the user's ending the lookup
// instead of letting the words below it play.
TEST_F(VoiceLayersTest, UnreadableFoldersAndFilesAreSkipped)
{
    MakeFile(File("user", "now.wav"));
    MakeFile(File("sys1", "now.wav"));
    MakeFile(File("sys1", "c1.wav"), 0);
    MakeFile(File("sys2", "c1.wav"));
    ASSERT_EQ(::chmod(QFile::encodeName(Layer("user")).constData(), 0), 0);
    const QStringList folders = Folders();
    const QString sysNow = File("sys1", "now.wav");
    const QString sysC1 = File("sys2", "c1.wav");
    EXPECT_TRUE(AsOrdinaryUser([&] {
        VoiceLayers layers(folders);
        return layers.Find(L("now.wav")).path == sysNow && layers.Find(L("c1.wav")).path == sysC1
               && layers.States().front() == VoiceLayer::State::Unreadable;
    }));
    ASSERT_EQ(::chmod(QFile::encodeName(Layer("user")).constData(), 0755), 0);
}

namespace {

// Sets the variables for one test and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            FSaved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const Saved& saved : FSaved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> FSaved;
};

} // namespace

// Catches the base directory rules read wrongly: a relative or empty value
// taken, the defaults missed, a folder searched twice.
TEST(VoiceLayersEnvironment, LayerFoldersFollowTheBaseDirectoryRules)
{
    const struct {
        const char* dataHome;
        const char* dataDirs;
        QStringList folders;
    } cases[] = {
        {nullptr,
         nullptr,
         {L("/home/u/.local/share/horalia/voicelib"), L("/usr/local/share/horalia/voicelib"),
          L("/usr/share/horalia/voicelib")}},
        {"",
         "",
         {L("/home/u/.local/share/horalia/voicelib"), L("/usr/local/share/horalia/voicelib"),
          L("/usr/share/horalia/voicelib")}},
        {"/data/me/",
         "/opt/share:relative/share::/usr/share/",
         {L("/data/me/horalia/voicelib"), L("/opt/share/horalia/voicelib"), L("/usr/share/horalia/voicelib")}},
        {"relative",
         "/data/me:/usr/share",
         {L("/home/u/.local/share/horalia/voicelib"), L("/data/me/horalia/voicelib"),
          L("/usr/share/horalia/voicelib")}},
        {"/usr/share", "/usr/share:/usr/share/", {L("/usr/share/horalia/voicelib")}},
    };
    for (const auto& c : cases) {
        ScopedEnvironment environment{
            {"HOME", "/home/u"}, {"XDG_DATA_HOME", c.dataHome}, {"XDG_DATA_DIRS", c.dataDirs}};
        EXPECT_EQ(VoiceLayers::LayerFolders(), c.folders)
            << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.dataDirs ? c.dataDirs : "(unset)");
        EXPECT_EQ(VoiceLayers::UserFolder(), c.folders.first());
    }
}

// Catches the player opening the library word beside the executable when
// the user has recorded it, or a user's own file looked up in the layers.
TEST_F(VoiceLayersTest, ThePlayerPlaysTheUsersWordsAndTheInstalledOnesElsewhere)
{
    for (const char* file : {"program/voicelib/now.wav", "program/voicelib/c14.wav", "program/voicelib/bell3.wav",
                             "program/alarm.wav", "data/horalia/voicelib/now.wav", "data/horalia/voicelib/Bell3.wav",
                             "data/horalia/voicelib/y2150.wav", "data/horalia/voicelib/alarm.wav"})
        MakeFile(FRoot.filePath(L(file)));
    const QString userLayer = FRoot.filePath(L("data/horalia/voicelib"));
    const QString program = FRoot.filePath(L("program"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(program));
    QStringList paths;
    {
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(FRoot.filePath(L("data"))).constData()},
                                      {"XDG_DATA_DIRS", QFile::encodeName(Layer("sys1")).constData()}};
        VoiceLayers programLayers(VoiceLayers::ProgramFolders());
        ASSERT_EQ(programLayers.Folders().first(), userLayer);
        SetVoiceLayers(&programLayers);
        RecordingSoundService sound;
        sound.SetFreeRunning(std::chrono::microseconds(500));
        {
            CPlayer player;
            player.Play(L("voicelib\\now.wav|voicelib\\c14.wav|VOICELIB\\BELL3.WAV|voicelib\\y2150.wav|alarm.wav"));
            EXPECT_TRUE(sound.WaitForPlays(5));
        }
        paths = sound.Paths();
        SetVoiceLayers(nullptr);
    }
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(paths, (QStringList{userLayer + L("/now.wav"), L("voicelib/c14.wav"), userLayer + L("/Bell3.wav"),
                                  userLayer + L("/y2150.wav"), L("alarm.wav")}));
}
