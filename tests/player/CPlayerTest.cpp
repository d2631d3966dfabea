#include "CPlayer.h"
#include "RecordingSoundService.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Ending = RecordingSoundService::Ending;

namespace {

// Empty files are enough: the stand-in only needs them to exist.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "upper/Mixed.wav"})
            MakeFile(QString::fromLatin1(name));
    }

    void MakeFile(const QString& name)
    {
        const QString path = FFolder.filePath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // "{a}" stands for the existing a.wav, "{x}" for a file that is not there.
    QString Expand(const char* text) const
    {
        QString result = QString::fromLatin1(text);
        result.replace(QLatin1String("{"), FFolder.path() + QLatin1String("/"));
        result.replace(QLatin1String("}"), QLatin1String(".wav"));
        return result;
    }

    QStringList ExpandAll(std::initializer_list<const char*> texts) const
    {
        QStringList result;
        for (const char* text : texts)
            result.push_back(Expand(text));
        return result;
    }

    static bool WaitUntilIdle(const CPlayer& player)
    {
        return WaitUntil([&] { return !player.Playing(); });
    }

    // Lets every file that starts play to its end; checks that the player
    // says Playing for as long as a file plays.
    static void PlayEachToItsEnd(RecordingSoundService& sound, CPlayer& player)
    {
        for (size_t index = 0;; ++index) {
            WaitUntil([&] { return sound.Plays().size() > index || !player.Playing(); });
            if (sound.Plays().size() <= index)
                return;
            EXPECT_TRUE(player.Playing()) << "while playing " << sound.Plays()[index].path.toStdString();
            sound.End(index);
        }
    }

    QTemporaryDir FFolder;
};

struct PlaylistCase {
    const char* playlist;
    std::initializer_list<const char*> heard;
};

// Would catch a wrong split at the separator, a skipped entry being played
// or tried twice, trimming of entries, a file found in another case or with
// "\" handed on in the playlist's spelling rather than the system's, a
// missing entry that stalls the list, and a player left Playing after the
// last file.
TEST_F(PlayerTest, PlaysEveryExistingEntryInOrderThenGoesIdle)
{
    const PlaylistCase cases[] = {
        {"", {}},
        {"{a}", {"{a}"}},
        {"{a}|", {"{a}"}},
        {"|{a}", {"{a}"}},
        {"{a}|{b}|{c}", {"{a}", "{b}", "{c}"}},
        {"{x}|{a}|{b}", {"{a}", "{b}"}},
        {"{a}|{x}|{b}", {"{a}", "{b}"}},
        {"{a}|{b}|{x}", {"{a}", "{b}"}},
        {"{a}||{b}", {"{a}", "{b}"}},
        {"{x}|{y}|{z}", {}},
        {"||", {}},
        {"|", {}},
        {"{a}|{a}", {"{a}", "{a}"}},
        {"{UPPER/MIXED}|{b}", {"{upper/Mixed}", "{b}"}},
        {"{upper\\Mixed}", {"{upper/Mixed}"}},
        {" {a}", {}},
    };
    for (const PlaylistCase& c : cases) {
        SCOPED_TRACE(c.playlist);
        RecordingSoundService sound;
        {
            CPlayer player;
            player.Play(Expand(c.playlist));
            PlayEachToItsEnd(sound, player);
            EXPECT_TRUE(WaitUntilIdle(player));
        }
        EXPECT_EQ(sound.Paths(), ExpandAll(c.heard));
        for (const auto& play : sound.Plays())
            EXPECT_EQ(play.ending, Ending::Ended) << play.path.toStdString();
    }
}

// Would catch a stop that waits for the file instead of cutting it, leaves
// the player Playing, or lets the rest of the list play afterwards.
TEST_F(PlayerTest, StopAndTheEmptyPlaylistSilenceAtOnce)
{
    for (const bool byEmptyPlaylist : {false, true}) {
        SCOPED_TRACE(byEmptyPlaylist ? "empty playlist" : "Stop");
        RecordingSoundService sound;
        {
            CPlayer player;
            player.Play(Expand("{a}|{b}|{c}"));
            ASSERT_TRUE(sound.WaitForPlays(1));
            if (byEmptyPlaylist)
                player.Play(QString());
            else
                player.Stop();
            EXPECT_EQ(sound.Plays()[0].ending, Ending::Cut);
            EXPECT_FALSE(player.Playing());
        }
        EXPECT_EQ(sound.Paths(), ExpandAll({"{a}"}));
    }
}

// Would catch a new playlist that queues behind the old one, lets an old
// entry play after it, or starts anywhere but at its own first entry.
TEST_F(PlayerTest, NewPlaylistCutsOffTheOldOne)
{
    RecordingSoundService sound;
    {
        CPlayer player;
        player.Play(Expand("{a}|{b}|{c}"));
        ASSERT_TRUE(sound.WaitForPlays(1));
        player.Play(Expand("{x}|{d}|{e}"));
        EXPECT_EQ(sound.Plays()[0].ending, Ending::Cut);
        PlayEachToItsEnd(sound, player);
        EXPECT_TRUE(WaitUntilIdle(player));
    }
    EXPECT_EQ(sound.Paths(), ExpandAll({"{a}", "{d}", "{e}"}));
}

// Would catch a stopped thread that advances the playlist because its file
// ended just as the stop came.
TEST_F(PlayerTest, FileEndingAtTheMomentOfTheStopDoesNotAdvance)
{
    RecordingSoundService sound;
    {
        CPlayer player;
        player.Play(Expand("{a}|{b}"));
        ASSERT_TRUE(sound.WaitForPlays(1));
        sound.HoldReturns(true);
        sound.End(0);
        player.Play(Expand("{c}"));
        ASSERT_TRUE(sound.WaitForPlays(2));
        sound.HoldReturns(false);
        sound.End(1);
        EXPECT_TRUE(WaitUntilIdle(player));
    }
    EXPECT_EQ(sound.Paths(), ExpandAll({"{a}", "{c}"}));
}

// Would catch a destructor that cuts the file off, returns before it has
// ended, or lets the next entry start.
TEST_F(PlayerTest, DestructorLetsTheCurrentFileFinishAndPlaysNothingAfter)
{
    RecordingSoundService sound;
    auto player = std::make_unique<CPlayer>();
    player->Play(Expand("{a}|{b}"));
    ASSERT_TRUE(sound.WaitForPlays(1));
    auto destroyed = std::async(std::launch::async, [&] { player.reset(); });
    EXPECT_EQ(destroyed.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(sound.Plays()[0].ending, Ending::Playing);
    sound.End(0);
    destroyed.get();
    EXPECT_EQ(sound.Paths(), ExpandAll({"{a}"}));
    EXPECT_EQ(sound.Plays()[0].ending, Ending::Ended);
    EXPECT_EQ(sound.Purges(), 0);
}

// Would catch an exit held for the whole of a long file (a user's alarm song
// of minutes), a cut that comes before the file had its time, and a
// destructor that returns before the cut-off thread has ended.
TEST_F(PlayerTest, DestructorCutsAFileThatStillPlaysAfterTheLongestWait)
{
    RecordingSoundService sound;
    auto player = std::make_unique<CPlayer>();
    player->Play(Expand("{a}|{b}"));
    ASSERT_TRUE(sound.WaitForPlays(1));
    const auto start = std::chrono::steady_clock::now();
    player.reset();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, CPlayer::LongestWaitAtExit);
    EXPECT_LT(waited, CPlayer::LongestWaitAtExit + 500ms);
    EXPECT_EQ(sound.Plays()[0].ending, Ending::Cut);
    EXPECT_EQ(sound.Paths(), ExpandAll({"{a}"}));
}

// Would catch a failing sound call that ends the playlist, or that frees its
// thread while the player still points at it: the next Play, Stop or the
// destructor then touches freed memory (AddressSanitizer sees it).
TEST_F(PlayerTest, SoundCallThatThrowsEndsOnlyItsOwnFile)
{
    RecordingSoundService sound;
    sound.ThrowFor(Expand("{b}"));
    {
        CPlayer player;
        player.Play(Expand("{a}|{b}|{c}"));
        PlayEachToItsEnd(sound, player);
        EXPECT_TRUE(WaitUntilIdle(player));
        player.Play(Expand("{b}|{d}"));
        ASSERT_TRUE(sound.WaitForPlays(5));
        player.Stop();
        player.Play(Expand("{b}"));
        EXPECT_TRUE(WaitUntilIdle(player));
    }
    EXPECT_EQ(sound.Paths(), ExpandAll({"{a}", "{b}", "{c}", "{b}", "{d}", "{b}"}));
}

// Would catch a preparation of another file than the one that then plays (a
// word of the voice library is found through its layers), one that gives up
// at a missing first entry, and one made while a file plays.
TEST_F(PlayerTest, PrepareMakesReadyTheFileThatThenPlays)
{
    MakeFile(QStringLiteral("voicelib/now.wav"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FFolder.path()));
    for (const char* playlist : {"{a}|{b}", "{x}|{b}", "voicelib\\NOW.WAV|{a}"}) {
        SCOPED_TRACE(playlist);
        RecordingSoundService sound;
        CPlayer player;
        player.Prepare(Expand(playlist));
        ASSERT_TRUE(WaitUntil([&] { return !sound.Prepared().empty(); }));
        player.Play(Expand(playlist));
        ASSERT_TRUE(sound.WaitForPlays(1));
        player.Prepare(Expand("{c}"));
        EXPECT_EQ(sound.Prepared(), QStringList{sound.Paths()[0]});
        player.Stop();
    }
    QDir::setCurrent(saved);
}

// Would catch a destructor that does not wait when idle or after a stop
// (it must return at once, with no thread left to report back).
TEST_F(PlayerTest, DestructorReturnsAtOnceWhenNothingPlays)
{
    RecordingSoundService sound;
    {
        CPlayer player;
    }
    {
        CPlayer player;
        player.Play(Expand("{a}"));
        ASSERT_TRUE(sound.WaitForPlays(1));
        player.Stop();
    }
    EXPECT_EQ(sound.Paths(), ExpandAll({"{a}"}));
}

// A lookup that waits, as one on a slow mount does, until the test opens
// its gate (or five seconds pass), and records what it was asked.
class SlowLookup {
public:
    QString operator()(const QString& entry)
    {
        std::unique_lock<std::mutex> lock(FLock);
        FAsked.push_back(entry);
        FOnCallerThread = FOnCallerThread || std::this_thread::get_id() == FCaller;
        FChanged.wait_for(lock, 5s, [&] { return FOpen; });
        ++FAnswered;
        return entry.endsWith(QLatin1String(".wav")) ? entry : QString();
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(FLock);
        FOpen = true;
        FChanged.notify_all();
    }
    std::vector<QString> Asked() const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FAsked;
    }
    int Answered() const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FAnswered;
    }
    bool OnCallerThread() const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FOnCallerThread;
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    const std::thread::id FCaller = std::this_thread::get_id();
    std::vector<QString> FAsked;
    int FAnswered = 0;
    bool FOpen = false;
    bool FOnCallerThread = false;
};

// Would catch a lookup made on the caller's thread (the window freezes for
// as long as a slow mount takes), an entry looked up twice or out of order,
// and a stop that waits for a lookup or lets its file play afterwards.
TEST_F(PlayerTest, LookupsRunOnThePlayersThreadsOncePerEntry)
{
    for (const bool stopWhileLooking : {false, true}) {
        SCOPED_TRACE(stopWhileLooking ? "stopped while looking" : "looked up to the end");
        RecordingSoundService sound;
        SlowLookup lookup;
        {
            CPlayer player([&](const QString& entry) { return lookup(entry); });
            player.Prepare(QStringLiteral("q|p.wav"));
            player.Play(QStringLiteral("x|a.wav||b.wav|y"));
            EXPECT_TRUE(player.Playing());
            if (stopWhileLooking)
                player.Stop();
            EXPECT_EQ(lookup.Answered(), 0) << "a call waited for a lookup";
            lookup.Open();
            if (!stopWhileLooking) {
                PlayEachToItsEnd(sound, player);
                EXPECT_TRUE(WaitUntilIdle(player));
            }
        }
        EXPECT_FALSE(lookup.OnCallerThread());
        EXPECT_EQ(sound.Prepared(), QStringList{QStringLiteral("p.wav")});
        std::vector<QString> playlistAsked;
        for (const QString& entry : lookup.Asked()) {
            if (entry != QLatin1String("q") && entry != QLatin1String("p.wav"))
                playlistAsked.push_back(entry);
        }
        if (stopWhileLooking) {
            EXPECT_EQ(sound.Paths(), QStringList());
            EXPECT_LE(playlistAsked.size(), 1u);
        } else {
            EXPECT_EQ(sound.Paths(), (QStringList{"a.wav", "b.wav"}));
            EXPECT_EQ(playlistAsked, (std::vector<QString>{"x", "a.wav", "", "b.wav", "y"}));
        }
    }
}

// Would catch requests to make ready reaching the service out of order (a
// slow lookup for the first overtaken by the second), so that the stream
// left ready is not the one for the playlist asked for last.
TEST_F(PlayerTest, RequestsToMakeReadyReachTheServiceInTheirOrder)
{
    RecordingSoundService sound;
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> secondLookedUp{false};
    {
        CPlayer player([&](const QString& entry) {
            if (entry == QLatin1String("first.wav"))
                opened.wait_for(5s);
            else
                secondLookedUp = true;
            return entry;
        });
        player.Prepare(QStringLiteral("first.wav"));
        player.Prepare(QStringLiteral("second.wav"));
        ASSERT_TRUE(WaitUntil([&] { return secondLookedUp.load(); }));
        EXPECT_FALSE(WaitUntil([&] { return !sound.Prepared().isEmpty(); }, 100ms)) << "the second went first";
        gate.set_value();
        EXPECT_TRUE(WaitUntil([&] { return sound.Prepared().size() == 2; }));
    }
    EXPECT_EQ(sound.Prepared(), (QStringList{"first.wav", "second.wav"}));
}

} // namespace
