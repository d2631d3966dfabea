#include "CPlayer.h"
#include "RecordingSoundService.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int Generations = 300;
constexpr int EntryCount = 4;

// Every playlist gets files of its own (folder gNNN), so each recorded play
// tells which playlist it came from and which entry it was.
class PlayerStressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        for (int g = 0; g < Generations; ++g) {
            ASSERT_TRUE(QDir().mkpath(Folder(g)));
            for (int e = 0; e < EntryCount; ++e) {
                QFile file(Entry(g, e));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
    }

    QString Folder(int generation) const { return FFolder.filePath(QStringLiteral("g%1").arg(generation)); }
    QString Entry(int generation, int entry) const
    {
        return Folder(generation) + QStringLiteral("/%1.wav").arg(entry);
    }

    // The entries in order, with a missing one in the middle of every third list.
    QString Playlist(int generation) const
    {
        QStringList entries;
        for (int e = 0; e < EntryCount; ++e) {
            entries << Entry(generation, e);
            if (e == 1 && generation % 3 == 0)
                entries << Folder(generation) + QStringLiteral("/missing.wav");
        }
        return entries.join(QLatin1Char('|'));
    }

    bool Parse(const QString& path, int& generation, int& entry) const
    {
        const QString relative = QDir(FFolder.path()).relativeFilePath(path);
        const QStringList parts = relative.split(QLatin1Char('/'));
        if (parts.size() != 2 || !parts[0].startsWith(QLatin1Char('g')))
            return false;
        bool ok1 = false, ok2 = false;
        generation = parts[0].mid(1).toInt(&ok1);
        entry = parts[1].chopped(4).toInt(&ok2);
        return ok1 && ok2;
    }

    static bool WaitUntilIdle(const CPlayer& player)
    {
        return WaitUntil([&] { return !player.Playing(); }, std::chrono::seconds(10));
    }

    QTemporaryDir FFolder;
};

// Would catch races between the user-interface thread's Play and Stop and the
// play threads' completions: an old playlist going on after it was replaced,
// entries played twice or out of order, the last playlist not finishing, or a
// thread touching the player after it was freed (under the sanitizers).
TEST_F(PlayerStressTest, PlayAndStopWhileFilesEndOnTheirOwn)
{
    RecordingSoundService sound;
    sound.SetFreeRunning(300us);
    std::mt19937 random(7);
    // Plays recorded when each playlist had been replaced or stopped.
    std::map<int, size_t> supersededAt;
    {
        CPlayer player;
        int current = -1;
        for (int g = 0; g < Generations; ++g) {
            if (random() % 4 == 0 && current >= 0) {
                player.Stop();
                supersededAt[current] = sound.Plays().size();
                current = -1;
            }
            player.Play(Playlist(g));
            if (current >= 0)
                supersededAt[current] = sound.Plays().size();
            current = g;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1200));
        }
        ASSERT_TRUE(WaitUntilIdle(player));
    }

    const std::vector<RecordingSoundService::Play> plays = sound.Plays();
    std::map<int, std::vector<int>> entriesByGeneration;
    std::map<int, int> lateStarts;
    for (size_t index = 0; index < plays.size(); ++index) {
        int generation = 0, entry = 0;
        ASSERT_TRUE(Parse(plays[index].path, generation, entry)) << plays[index].path.toStdString();
        entriesByGeneration[generation].push_back(entry);
        const auto superseded = supersededAt.find(generation);
        if (superseded != supersededAt.end() && index >= superseded->second)
            ++lateStarts[generation];
    }
    for (const auto& [generation, entries] : entriesByGeneration) {
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i], int(i)) << "playlist " << generation;
    }
    // A thread that was resumed just before the stop must not begin its file
    // after the stop, nor may the old playlist advance.
    for (const auto& [generation, count] : lateStarts)
        EXPECT_EQ(count, 0) << "playlist " << generation;
    EXPECT_EQ(entriesByGeneration[Generations - 1].size(), size_t(EntryCount));
}

// Would catch a destructor that returns while a play thread can still report
// back to the freed player, or lets a new file start after it returned.
TEST_F(PlayerStressTest, DestroyedWhileFilesEndOnTheirOwn)
{
    RecordingSoundService sound;
    sound.SetFreeRunning(200us);
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        size_t playsAfterDestruction = 0;
        {
            auto player = std::make_unique<CPlayer>();
            player->Play(Playlist(round % Generations));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 600));
            if (random() % 2)
                player->Play(Playlist((round + 1) % Generations));
            player.reset();
            playsAfterDestruction = sound.Plays().size();
        }
        std::this_thread::sleep_for(200us);
        ASSERT_EQ(sound.Plays().size(), playsAfterDestruction) << "round " << round;
    }
}

} // namespace

// A storm of calls from the user-interface thread while files end on their
// own: under the sanitizers it would catch a race, a deadlock (the test hangs),
// a play thread freed twice or never (AddressSanitizer, LeakSanitizer at exit),
// and a destructor that returns before what it interrupted has ended.
TEST_F(PlayerStressTest, StormOfPlayAndStopCalls)
{
    // Each call may start a thread; the sanitizer runs of the test command take fewer.
    const int CallCount = qEnvironmentVariableIsSet("HORALIA_STORM_CALLS") ? qEnvironmentVariableIntValue("HORALIA_STORM_CALLS")
                                                                         : 100000;
    RecordingSoundService sound;
    sound.SetFreeRunning(100us);
    std::mt19937 random(2026);
    auto player = std::make_unique<CPlayer>();
    for (int call = 0; call < CallCount; ++call) {
        switch (random() % 8) {
        case 0:
            player->Stop();
            break;
        case 1:
            player->Play(QString());
            break;
        case 2:
            // Now and then the player goes while a file plays, and a new one takes over.
            if (call % 1000 == 0)
                player = std::make_unique<CPlayer>();
            break;
        default:
            player->Play(Playlist(int(random() % Generations)));
            break;
        }
    }
    // Each call may cut off the one before it before its file starts (on a
    // busy machine all of them may); a play asked after the storm is heard.
    player->Play(Playlist(0));
    EXPECT_TRUE(WaitUntil([&] { return !sound.Plays().empty(); }, 5s)) << "nothing plays after the storm";
    player.reset();
    const size_t plays = sound.Plays().size();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sound.Plays().size(), plays) << "a file started after the last player was destroyed";
}
