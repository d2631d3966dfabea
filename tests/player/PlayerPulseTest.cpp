// Plays through the real sound server into the test's null sink and listens
// to its monitor: which files were heard, in which order, and where they were
// cut. Each fixture is a tone of its own frequency, so every stretch of the
// recording names the file it came from.

#include "CPlayer.h"
#include "PulseSoundService.h"
#include "PulseTestSupport.h"
#include "WaitUntil.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using SoundFixtures::Describe;
using SoundFixtures::Segment;

namespace {

class PlayerPulseTest : public PulseTest {
protected:
    void SetUp() override
    {
        PulseTest::SetUp();
        if (IsSkipped())
            return;
        FService = std::make_unique<PulseSoundService>(address());
        SetSoundService(FService.get());
    }

    void TearDown() override { SetSoundService(nullptr); }

    QString Tone(int frequency, int milliseconds)
    {
        return tone(QStringLiteral("tone%1_%2.wav").arg(frequency).arg(milliseconds).toUtf8().constData(), frequency,
                    milliseconds);
    }

    // What the sink played while play ran on a player that is destroyed
    // right after, until it has been quiet long enough for anything that
    // should not follow to have sounded, on a server slowed down by a loaded machine.
    std::vector<Segment> Heard(const std::function<void(CPlayer&)>& play)
    {
        const auto recorder = sinkRecorder();
        EXPECT_TRUE(recorder->waitUntilRecording());
        {
            CPlayer player;
            play(player);
        }
        EXPECT_TRUE(recorder->waitUntilHeard(1, 800ms));
        const std::vector<Segment> heard = SoundFixtures::ToneSegments(recorder->stop(), MonitorRecorder::RateHz,
                                                                       { 500, 700, 1000, 1400 });
        RecordProperty("heard", Describe(heard));
        return heard;
    }

    static void WaitUntilIdle(const CPlayer& player)
    {
        ASSERT_TRUE(WaitUntil([&] { return !player.Playing(); }, 10s));
    }

    std::unique_ptr<PulseSoundService> FService;
};
HORALIA_ON_BOTH_STACKS(PlayerPulseTest);

} // namespace

// Would catch files played out of order, a missing entry that stops the
// list or is heard as the default sound, and files cut short.
TEST_P(PlayerPulseTest, PlaysTheExistingFilesInOrderEachToItsEnd)
{
    const QString playlist = Tone(500, 300) + QStringLiteral("|") + FDir.filePath(QStringLiteral("missing.wav")) +
                             QStringLiteral("|") + Tone(700, 300) + QStringLiteral("|") + Tone(1000, 300);
    const std::vector<Segment> heard = Heard([&](CPlayer& player) {
        player.Play(playlist);
        WaitUntilIdle(player);
    });
    ASSERT_EQ(heard.size(), 3u) << Describe(heard);
    const double expected[] = {500, 700, 1000};
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].hz, expected[i]) << Describe(heard);
        EXPECT_NEAR(heard[i].lengthMs(), 300, 25) << Describe(heard);
    }
}

// Would catch a new playlist that waits for the old file, lets the old
// playlist's next entry sound, or loses the new list's start.
TEST_P(PlayerPulseTest, NewPlaylistCutsOffTheFileThatPlays)
{
    const QString old = Tone(500, 2000) + QStringLiteral("|") + Tone(700, 300);
    const QString replacement = Tone(1000, 300) + QStringLiteral("|") + Tone(1400, 300);
    const std::vector<Segment> heard = Heard([&](CPlayer& player) {
        player.Play(old);
        std::this_thread::sleep_for(700ms);
        player.Play(replacement);
        WaitUntilIdle(player);
    });
    ASSERT_EQ(heard.size(), 3u) << Describe(heard);
    EXPECT_EQ(heard[0].hz, 500) << Describe(heard);
    EXPECT_LT(heard[0].lengthMs(), 1500) << "the first file was not cut off: " << Describe(heard);
    EXPECT_EQ(heard[1].hz, 1000) << Describe(heard);
    EXPECT_NEAR(heard[1].lengthMs(), 300, 25) << Describe(heard);
    EXPECT_EQ(heard[2].hz, 1400) << Describe(heard);
    EXPECT_NEAR(heard[2].lengthMs(), 300, 25) << Describe(heard);
}

// Would catch a destroyed player that cuts the file off or plays the next one.
TEST_P(PlayerPulseTest, DestroyedPlayerLetsTheFileEndAndPlaysNoMore)
{
    const QString playlist = Tone(700, 800) + QStringLiteral("|") + Tone(1000, 300);
    const std::vector<Segment> heard = Heard([&](CPlayer& player) {
        player.Play(playlist);
        std::this_thread::sleep_for(200ms);
    });
    ASSERT_EQ(heard.size(), 1u) << Describe(heard);
    EXPECT_EQ(heard[0].hz, 700) << Describe(heard);
    EXPECT_NEAR(heard[0].lengthMs(), 800, 25) << Describe(heard);
}
