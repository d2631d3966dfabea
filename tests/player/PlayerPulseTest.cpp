// Plays through the real sound server into the test's null sink and listens
// to its monitor: which files were heard, in which order, and where they were
// cut. Each fixture is a tone of its own frequency, so every stretch of the
// recording names the file it came from.

#include "CPlayer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kRate = 22050;
constexpr int kWindow = kRate / 50;  // 20 ms
const int kTones[] = {500, 700, 1000, 1400};

void AppendLittleEndian(QByteArray& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

QByteArray ToneWav(int frequency, int milliseconds)
{
    const int samples = kRate * milliseconds / 1000;
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const auto value = int16_t(std::lround(12000 * std::sin(2 * M_PI * frequency * i / kRate)));
        AppendLittleEndian(data, uint16_t(value), 2);
    }
    QByteArray wav("RIFF");
    AppendLittleEndian(wav, 36 + data.size(), 4);
    wav.append("WAVEfmt ");
    AppendLittleEndian(wav, 16, 4);
    AppendLittleEndian(wav, 1, 2);  // PCM
    AppendLittleEndian(wav, 1, 2);  // mono
    AppendLittleEndian(wav, kRate, 4);
    AppendLittleEndian(wav, kRate * 2, 4);
    AppendLittleEndian(wav, 2, 2);
    AppendLittleEndian(wav, 16, 2);
    wav.append("data");
    AppendLittleEndian(wav, data.size(), 4);
    return wav + data;
}

struct Segment {
    int frequency;
    int milliseconds;
};

// Windows of 20 ms classed by their zero crossings as one of the tones or
// silence; runs of one class make a segment. Short runs are the seams
// between two tones and are dropped.
std::vector<Segment> Segments(const QByteArray& raw)
{
    const auto* samples = reinterpret_cast<const int16_t*>(raw.constData());
    const qsizetype count = raw.size() / 2;
    std::vector<int> classes;
    for (qsizetype start = 0; start + kWindow <= count; start += kWindow) {
        double energy = 0;
        int crossings = 0;
        for (int i = 0; i < kWindow; ++i) {
            energy += double(samples[start + i]) * samples[start + i];
            if (i > 0 && (samples[start + i - 1] < 0) != (samples[start + i] < 0))
                ++crossings;
        }
        int kind = 0;
        if (std::sqrt(energy / kWindow) > 1000) {
            const double frequency = crossings * 50.0 / 2;
            kind = -1;
            for (int tone : kTones) {
                if (std::abs(frequency - tone) < tone * 0.08)
                    kind = tone;
            }
        }
        classes.push_back(kind);
    }
    std::vector<Segment> segments;
    for (size_t i = 0; i < classes.size();) {
        size_t j = i;
        while (j < classes.size() && classes[j] == classes[i])
            ++j;
        if (classes[i] > 0 && j - i >= 3) {
            const int milliseconds = int(j - i) * 20;
            if (!segments.empty() && segments.back().frequency == classes[i])
                segments.back().milliseconds += milliseconds;
            else
                segments.push_back({classes[i], milliseconds});
        }
        i = j;
    }
    return segments;
}

std::string Describe(const std::vector<Segment>& segments)
{
    std::string text;
    for (const Segment& segment : segments)
        text += std::to_string(segment.frequency) + " Hz for " + std::to_string(segment.milliseconds) + " ms; ";
    return text;
}

// parec on the sink's monitor, started with posix_spawn rather than fork, so
// that it can be started while the sound service's threads run.
class SinkRecorder {
public:
    ~SinkRecorder()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOutput >= 0)
            ::close(FOutput);
    }

    bool Start(const QString& sink)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return false;
        const QByteArray device = (sink + QStringLiteral(".monitor")).toLocal8Bit();
        const char* arguments[] = {"parec", "-d", device.constData(), "--rate=22050", "--channels=1",
                                   "--format=s16le", "--latency-msec=10", "--raw", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        const int failed = ::posix_spawnp(&FPid, "parec", &actions, nullptr, const_cast<char**>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        FOutput = pipe[0];
        if (failed != 0) {
            FPid = -1;
            return false;
        }
        ::fcntl(FOutput, F_SETFL, O_NONBLOCK);
        return true;
    }

    bool Running()
    {
        return FPid > 0 && ::waitpid(FPid, nullptr, WNOHANG) == 0;
    }

    const QByteArray& ReadAvailable()
    {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(FOutput, buffer, sizeof buffer)) > 0)
            FRecorded.append(buffer, got);
        return FRecorded;
    }

    QByteArray Stop()
    {
        ::kill(FPid, SIGINT);
        ::fcntl(FOutput, F_SETFL, 0);
        ReadAvailable();
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
        return FRecorded;
    }

private:
    pid_t FPid = -1;
    int FOutput = -1;
    QByteArray FRecorded;
};

// Milliseconds of silence at the end of the recording, and whether anything
// louder came before it.
int TrailingSilence(const QByteArray& raw, bool& heardSomething)
{
    const auto* samples = reinterpret_cast<const int16_t*>(raw.constData());
    const qsizetype windows = raw.size() / 2 / kWindow;
    int silent = 0;
    for (qsizetype w = windows - 1; w >= 0; --w) {
        double energy = 0;
        for (int i = 0; i < kWindow; ++i)
            energy += double(samples[w * kWindow + i]) * samples[w * kWindow + i];
        if (std::sqrt(energy / kWindow) > 1000) {
            heardSomething = true;
            break;
        }
        silent += 20;
    }
    return silent;
}

class PlayerPulseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSink = qEnvironmentVariable("HORALIA_TEST_SINK");
        if (FSink.isEmpty())
            GTEST_SKIP() << "HORALIA_TEST_SINK is not set: no test sound server";
        ASSERT_TRUE(FFolder.isValid());
    }

    QString Tone(int frequency, int milliseconds)
    {
        const QString path = FFolder.filePath(QStringLiteral("tone%1_%2.wav").arg(frequency).arg(milliseconds));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToneWav(frequency, milliseconds));
        return path;
    }

    void StartRecording()
    {
        ASSERT_TRUE(FRecorder.Start(FSink)) << "parec does not start";
        // The monitor only keeps up once the recorder is attached.
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(FRecorder.Running()) << "parec ended at once";
    }

    // Stops once the sink has been quiet for a while after the sound: a
    // server slowed down by a loaded machine still gets heard to its end.
    std::vector<Segment> StopRecording()
    {
        for (int i = 0; i < 100; ++i) {
            bool heardSomething = false;
            if (TrailingSilence(FRecorder.ReadAvailable(), heardSomething) >= 800 && heardSomething)
                break;
            std::this_thread::sleep_for(100ms);
        }
        const std::vector<Segment> heard = Segments(FRecorder.Stop());
        RecordProperty("heard", Describe(heard));
        return heard;
    }

    static void WaitUntilIdle(const CPlayer& player)
    {
        for (int i = 0; i < 1000 && player.Playing(); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(player.Playing());
    }

    QString FSink;
    QTemporaryDir FFolder;
    SinkRecorder FRecorder;
};

// Would catch files played out of order, a missing entry that stops the
// list or is heard as the default sound, and files cut short.
TEST_F(PlayerPulseTest, PlaysTheExistingFilesInOrderEachToItsEnd)
{
    const QString playlist = Tone(500, 300) + QStringLiteral("|") + FFolder.filePath(QStringLiteral("missing.wav")) +
                             QStringLiteral("|") + Tone(700, 300) + QStringLiteral("|") + Tone(1000, 300);
    StartRecording();
    {
        CPlayer player;
        player.Play(playlist);
        WaitUntilIdle(player);
    }
    const std::vector<Segment> heard = StopRecording();
    ASSERT_EQ(heard.size(), 3u) << Describe(heard);
    const int expected[] = {500, 700, 1000};
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].frequency, expected[i]) << Describe(heard);
        EXPECT_NEAR(heard[i].milliseconds, 300, 60) << Describe(heard);
    }
}

// Would catch a new playlist that waits for the old file, lets the old
// playlist's next entry sound, or loses the new list's start.
TEST_F(PlayerPulseTest, NewPlaylistCutsOffTheFileThatPlays)
{
    const QString old = Tone(500, 2000) + QStringLiteral("|") + Tone(700, 300);
    const QString replacement = Tone(1000, 300) + QStringLiteral("|") + Tone(1400, 300);
    StartRecording();
    {
        CPlayer player;
        player.Play(old);
        std::this_thread::sleep_for(700ms);
        player.Play(replacement);
        WaitUntilIdle(player);
    }
    const std::vector<Segment> heard = StopRecording();
    ASSERT_EQ(heard.size(), 3u) << Describe(heard);
    EXPECT_EQ(heard[0].frequency, 500) << Describe(heard);
    EXPECT_LT(heard[0].milliseconds, 1500) << "the first file was not cut off: " << Describe(heard);
    EXPECT_EQ(heard[1].frequency, 1000) << Describe(heard);
    EXPECT_NEAR(heard[1].milliseconds, 300, 60) << Describe(heard);
    EXPECT_EQ(heard[2].frequency, 1400) << Describe(heard);
    EXPECT_NEAR(heard[2].milliseconds, 300, 60) << Describe(heard);
}

// Would catch a destroyed player that cuts the file off or plays the next one.
TEST_F(PlayerPulseTest, DestroyedPlayerLetsTheFileEndAndPlaysNoMore)
{
    const QString playlist = Tone(700, 800) + QStringLiteral("|") + Tone(1000, 300);
    StartRecording();
    {
        CPlayer player;
        player.Play(playlist);
        std::this_thread::sleep_for(200ms);
    }
    const std::vector<Segment> heard = StopRecording();
    ASSERT_EQ(heard.size(), 1u) << Describe(heard);
    EXPECT_EQ(heard[0].frequency, 700) << Describe(heard);
    EXPECT_NEAR(heard[0].milliseconds, 800, 60) << Describe(heard);
}

} // namespace
