#include "PulseSoundService.h"
#include "PulseTestSupport.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <atomic>
#include <thread>

using SoundFixtures::LongestQuietRun;
using SoundFixtures::LoudSpan;
using SoundFixtures::ToneSegments;

namespace {

using namespace std::chrono_literals;

// Until what was played has been heard, and then a fifth of a second of quiet.
void Settle(const MonitorRecorder& recorder)
{
    EXPECT_TRUE(recorder.waitUntilHeard(1, 200ms));
}

} // namespace

class PulseSoundServiceTest : public PulseTest {};
HORALIA_ON_BOTH_STACKS(PulseSoundServiceTest);

// Files of one format that follow each other must join without a gap: a
// stream per file, or a call that drains before it returns, leaves tens of
// milliseconds of silence between the words of an announcement. Nothing may
// sound after the last one, through the idle close of the stream and beyond:
// PipeWire held the last word's last 30 ms back until then.
TEST_P(PulseSoundServiceTest, FilesOfOneFormatFollowWithoutGapAndNothingAfter)
{
    struct Case { const char* name; int rate; int channels; int format; };
    const std::vector<Case> cases {
        { "mono 22050 PCM16", 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "stereo 44100 float", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT },
        { "stereo 48000 PCM24", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
    };
    PulseSoundService service(address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QString> files { tone("a.wav", 440, 300, c.rate, c.channels, c.format),
                                           tone("b.wav", 660, 300, c.rate, c.channels, c.format),
                                           tone("c.wav", 440, 200, c.rate, c.channels, c.format) };
        const auto recorder = sinkRecorder();
        ASSERT_TRUE(recorder->waitUntilRecording());
        PlayChained(service, files);
        // The last call returns with its samples queued, about 100 ms ahead;
        // heard until well past the stream's idle close.
        EXPECT_TRUE(recorder->waitUntilHeard(1, 900ms));
        const std::vector<float> samples = recorder->stop();

        const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, { 440, 660 });
        ASSERT_EQ(segments.size(), 3u) << SoundFixtures::Describe(segments);
        EXPECT_EQ(segments[0].hz, 440);
        EXPECT_EQ(segments[1].hz, 660);
        EXPECT_NEAR(segments[1].lengthMs(), 300, 25);  // the recorder, not the service, jitters under load
        const auto [first, last] = LoudSpan(samples);
        EXPECT_NEAR(ms(last - first), 800, 10) << "the three files should span exactly their lengths, and nothing follow them";
        EXPECT_LE(ms(LongestQuietRun(samples, first, last)), 1.0);
    }
}

// A purge must silence the sink at once, buffered audio included, end the
// running call promptly, and leave the service able to play the next file.
TEST_P(PulseSoundServiceTest, PurgeSilencesAtOnceAndPlayingGoesOn)
{
    const QString longTone = tone("long.wav", 440, 3000);
    const QString next = tone("next.wav", 660, 300);
    PulseSoundService service(address());
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());

    Clock::time_point returned;
    std::thread player([&] {
        service.playFile(longTone);
        returned = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const Clock::time_point purged = Clock::now();
    service.purge();
    const double purgeCallMs = msSince(purged);
    player.join();
    const double purgedSample = recorder->sampleAt(purged);
    service.playFile(next);
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();

    EXPECT_LT(purgeCallMs, 50.0);
    EXPECT_LT(msBetween(purged, returned), 100.0)
        << "the cut-off call should return promptly";
    const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, { 440, 660 });
    ASSERT_EQ(segments.size(), 2u) << SoundFixtures::Describe(segments);
    EXPECT_EQ(segments[0].hz, 440);
    EXPECT_EQ(segments[1].hz, 660);
    // Generous against the tens of milliseconds it takes; a purge that let the
    // buffer play out, or waited for the call, would show hundreds.
    EXPECT_LT(segments[0].endMs - ms(size_t(purgedSample)), 80.0);
    EXPECT_NEAR(segments[1].lengthMs(), 300, 20);
}

// A call that starts while another still plays cuts that one off, as a new
// system sound does; otherwise a stopped file could play on over the new one.
TEST_P(PulseSoundServiceTest, NewCallCutsOffTheOneThatPlays)
{
    const QString first = tone("first.wav", 440, 3000);
    const QString second = tone("second.wav", 660, 300);
    PulseSoundService service(address());
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());

    Clock::time_point firstReturned;
    std::thread stale([&] {
        service.playFile(first);
        firstReturned = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point secondStarted = Clock::now();
    service.playFile(second);
    stale.join();
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();

    EXPECT_LT(msBetween(secondStarted, firstReturned), 100.0);
    const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, { 440, 660 });
    ASSERT_EQ(segments.size(), 2u) << SoundFixtures::Describe(segments);
    EXPECT_EQ(segments[1].hz, 660);
    EXPECT_NEAR(segments[1].lengthMs(), 300, 20);
}

// A call whose stop was requested before it reached the service is stale: it
// must neither sound nor cut off the call that replaced it.
TEST_P(PulseSoundServiceTest, StoppedCallNeitherPlaysNorCutsOff)
{
    const QString current = tone("current.wav", 440, 600);
    const QString stale = tone("stale.wav", 660, 300);
    PulseSoundService service(address());
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());

    std::thread playing([&] { service.playFile(current); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::atomic<bool> stopRequested { true };
    service.playFileUnlessStopped(stale, stopRequested);
    playing.join();
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();

    const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, { 440, 660 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
    EXPECT_EQ(segments[0].hz, 440);
    EXPECT_NEAR(segments[0].lengthMs(), 600, 20);
}

// A file that cannot be decoded gives the short default sound, in the open
// stream's format, and the call returns; the files around it play as usual,
// and a path spelled the Windows way still finds its file.
TEST_P(PulseSoundServiceTest, UndecodableFilesGiveTheDefaultSound)
{
    QFile goodFile(tone("model.wav", 440, 100));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray model = goodFile.readAll();
    const QByteArray headerOnly = model.left(44);   // its data chunk promises samples that are not there
    QByteArray lying = model;
    lying[20] = char(0x34);   // format tag 0x1234: no such encoding
    lying[21] = char(0x12);
    const auto write = [this](const char* name, const QByteArray& bytes) {
        QFile file(FDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.append(char((i * 7919) % 251));
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.wav"));

    const std::vector<QString> files {
        tone("a.wav", 400, 200), write("truncated.wav", lying.left(30)),
        tone("b.wav", 550, 200), write("lying.wav", lying),
        tone("c.wav", 700, 200), write("garbage.wav", garbage),
        tone("d.wav", 1000, 200), FDir.filePath("folder.wav"),
        tone("e.wav", 1100, 200), write("header-only.wav", headerOnly),
        tone("f.wav", 1200, 200),
    };
    PulseSoundService service(address());
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    PlayChained(service, files);
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();

    const double defaultHz = PulseSoundService::DefaultToneHz;
    const std::vector<double> expected { 400, defaultHz, 550, defaultHz, 700, defaultHz, 1000, defaultHz, 1100, defaultHz, 1200 };
    const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, { 400, 550, 700, defaultHz, 1000, 1100, 1200 });
    ASSERT_EQ(segments.size(), expected.size()) << SoundFixtures::Describe(segments);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(segments[i].hz, expected[i]) << i;
        EXPECT_NEAR(segments[i].lengthMs(), expected[i] == defaultHz ? PulseSoundService::DefaultToneMs : 200, 25) << i;
    }
}

// Every encoding, channel count and rate must be heard, in order: a format
// the stream is not reopened for would play at the wrong speed or not at all.
TEST_P(PulseSoundServiceTest, EveryEncodingIsHeard)
{
    struct Case { int format; int rate; int channels; };
    const std::vector<Case> cases {
        { SF_FORMAT_PCM_U8, 11025, 1 }, { SF_FORMAT_IMA_ADPCM, 11025, 2 },
        { SF_FORMAT_PCM_16, 22050, 2 }, { SF_FORMAT_IMA_ADPCM, 22050, 1 }, { SF_FORMAT_PCM_24, 22050, 1 },
        { SF_FORMAT_PCM_32, 44100, 2 }, { SF_FORMAT_MS_ADPCM, 44100, 2 },
        { SF_FORMAT_FLOAT, 32000, 1 }, { SF_FORMAT_DOUBLE, 16000, 2 }, { SF_FORMAT_MS_ADPCM, 16000, 1 },
        { SF_FORMAT_ULAW, 8000, 1 }, { SF_FORMAT_ALAW, 8000, 1 }, { SF_FORMAT_GSM610, 8000, 1 },
        { SF_FORMAT_ALAW, 8000, 2 }, { SF_FORMAT_PCM_16, 7350, 1 }, { SF_FORMAT_PCM_16, 96000, 1 },
    };
    std::vector<QString> files;
    std::vector<double> frequencies;
    for (size_t i = 0; i < cases.size(); ++i) {
        const double hz = 400 + 150 * double(i);
        frequencies.push_back(hz);
        const std::string name = "tone" + std::to_string(i) + ".wav";
        files.push_back(tone(name.c_str(), hz, 150, cases[i].rate, cases[i].channels, SF_FORMAT_WAV | cases[i].format));
    }
    PulseSoundService service(address());
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    PlayChained(service, files);
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();

    const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, frequencies);
    ASSERT_EQ(segments.size(), cases.size()) << SoundFixtures::Describe(segments);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(SoundFixtures::FormatName(cases[i].format) + " " + std::to_string(cases[i].rate) + " Hz, "
                     + std::to_string(cases[i].channels) + " ch");
        EXPECT_EQ(segments[i].hz, frequencies[i]);
        EXPECT_NEAR(segments[i].lengthMs(), 150, 25);
    }
}

// At exit the queued end of the last file must still be heard: closing the
// stream at once would clip the last word of an announcement.
TEST_P(PulseSoundServiceTest, DestructionLetsTheLastFileFinish)
{
    const QString last = tone("last.wav", 550, 300);
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    {
        PulseSoundService service(address());
        service.playFile(last);
    }
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();
    const auto segments = ToneSegments(samples, MonitorRecorder::RateHz, { 550 });
    ASSERT_EQ(segments.size(), 1u) << SoundFixtures::Describe(segments);
    EXPECT_NEAR(segments[0].lengthMs(), 300, 12);
}

// The stream names itself to the server as an event of this program, stays
// open while files follow each other and is closed once nothing more comes,
// so the sink can go idle between announcements.
TEST_P(PulseSoundServiceTest, StreamIdentifiesItselfAndClosesWhenIdle)
{
    const QString file = tone("short.wav", 440, 100);
    PulseSoundService service(address());
    service.playFile(file);
    const std::string open = PactlOutput(FServer.address, "list sink-inputs");
    EXPECT_NE(open.find("application.name = \"Horalia\""), std::string::npos) << open;
    EXPECT_NE(open.find("media.role = \"event\""), std::string::npos) << open;
    EXPECT_TRUE(WaitUntil([&] { return HoraliaStreams(FServer.address).empty(); }, 2s))
        << PactlOutput(FServer.address, "list sink-inputs");
}

// A stream made ready a second ahead must be the one the next call plays
// into, so that no stream is opened at the minute; it must sound nothing by
// itself, and close again when no call comes, so the sink can sleep.
TEST_P(PulseSoundServiceTest, PreparedStreamCarriesTheNextCallOrClosesUnused)
{
    const QString word = tone("word.wav", 440, 300);
    PulseSoundDelays delays;
    delays.readyStreamWaitMs = 1500;
    PulseSoundService service(address(), delays);
    const auto recorder = sinkRecorder();
    ASSERT_TRUE(recorder->waitUntilRecording());
    service.prepare(word);
    std::vector<std::string> ready;
    ASSERT_TRUE(WaitUntil([&] { return !(ready = HoraliaStreams(FServer.address)).empty(); }, 1s));
    ASSERT_EQ(ready.size(), 1u);
    // Made ready ahead of the call, as the clock does a second before the minute.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    service.playFile(word);
    EXPECT_EQ(HoraliaStreams(FServer.address), ready) << "the call should use the stream made ready";
    Settle(*recorder);
    const std::vector<float> samples = recorder->stop();
    const auto [first, last] = LoudSpan(samples);
    EXPECT_NEAR(ms(last - first), 300, 10) << "the word whole, and nothing before it";
    EXPECT_LE(ms(LongestQuietRun(samples, first, last)), 1.0);

    ASSERT_TRUE(WaitUntil([&] { return HoraliaStreams(FServer.address).empty(); }, 2s)) << "closed when idle";
    const auto prepared = Clock::now();
    service.prepare(word);
    EXPECT_TRUE(WaitUntil([&] { return HoraliaStreams(FServer.address).size() == 1; }, 1s));
    EXPECT_TRUE(WaitUntil([&] { return HoraliaStreams(FServer.address).empty(); }, 3s))
        << "a stream made ready for nothing should close";
    EXPECT_GE(msSince(prepared), delays.readyStreamWaitMs - 50.0) << "and only once it has waited for the call";
}
