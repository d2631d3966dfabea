// The built program beside a screen reader: a speech-dispatcher of the
// test's own (espeak-ng) speaks into one sink of a private sound server, the
// clock's recordings into another, and both are recorded; spd-say, at the
// priority Orca speaks with, stands in for the reader. The clock is told to
// speak while the reader reads a long text, as its minute may fall.
#include "MonitorRecorder.h"
#include "PrivateSoundServer.h"
#include "PrivateSpeechDispatcher.h"
#include "ProgramRun.h"
#include "SoundFixtures.h"
#include "SoundStack.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const char* const ReaderSink = "reader_null";
const char* const ReaderText =
    "Это длинный текст который читает программа чтения с экрана пока часы ждут своей очереди";
// Longer than the pauses between words, shorter than between two messages.
constexpr double PartingMs = 250;

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

using Fault = PrivateSpeechDispatcher::Fault;

class ScreenReaderTurnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists("/usr/bin/speech-dispatcher"))
            GTEST_SKIP() << "speech-dispatcher is not installed (scripts/deps.sh test installs it)";
        ASSERT_TRUE(FFolder.isValid());
        ASSERT_TRUE(FServer.start());
        PactlOutput(FServer.address(),
                    std::string("load-module module-null-sink norewinds=1 sink_name=") + ReaderSink);
        ASSERT_NE(PactlOutput(FServer.address(), "list short sinks").find(ReaderSink), std::string::npos);
        FDispatcher = std::make_unique<PrivateSpeechDispatcher>(FServer.address(), ReaderSink);
        ASSERT_TRUE(FDispatcher->start());
        // The program beside the built voice library, as it is installed.
        const QString built = qEnvironmentVariable("HORALIA_RUNTIME_DIR");
        ASSERT_TRUE(QFile::copy(built + QStringLiteral("/horalia"), Program()));
        ASSERT_TRUE(QFile::setPermissions(Program(), QFile::permissions(built + QStringLiteral("/horalia"))));
        ASSERT_TRUE(QFile::link(built + QStringLiteral("/voicelib"), FFolder.filePath(QStringLiteral("voicelib"))));
        ASSERT_TRUE(QDir().mkpath(FFolder.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(FFolder.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        if (FClock) {
            FClock->kill();
            FClock->waitForFinished();
        }
    }

    QString Program() const { return FFolder.filePath(QStringLiteral("horalia")); }

    // "сейчас", the hours and the minutes, in the tray, and what is given.
    void WriteSettings(const char* extra = "")
    {
        QFile ini(FFolder.filePath(QStringLiteral("horalia.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[settings]\r\nstate=0\r\nph0=2\r\nph1=7\r\nph2=8\r\n") + extra);
    }

    // horalia --say: a clock starts and says the time once it is up.
    void StartClock()
    {
        QProcessEnvironment environment = ClockEnvironment(FFolder.path(), QString());
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(FServer.address()));
        environment.insert(QStringLiteral("PULSE_SINK"), QString::fromLatin1(PrivateSoundServer::SinkName));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SPEECHD_ADDRESS"),
                           QStringLiteral("unix_socket:") + QString::fromStdString(FDispatcher->socketPath()));
        // A dispatcher that is gone stays gone: libspeechd would start the machine's own.
        environment.insert(QStringLiteral("SPEECHD_CMD"), QStringLiteral("/nonexistent"));
        FClock = std::make_unique<QProcess>();
        FClock->setProcessEnvironment(environment);
        FClock->setProcessChannelMode(QProcess::ForwardedChannels);
        FClock->start(Program(), {QStringLiteral("--say")});
        ASSERT_TRUE(FClock->waitForStarted());
    }

    std::unique_ptr<MonitorRecorder> Record(const char* sink)
    {
        auto recorder = std::make_unique<MonitorRecorder>(sink, FServer.address(), 10);
        EXPECT_TRUE(recorder->waitUntilRecording());
        return recorder;
    }

    QTemporaryDir FFolder;
    PrivateSoundServer FServer;
    std::unique_ptr<PrivateSpeechDispatcher> FDispatcher;
    std::unique_ptr<QProcess> FClock;
};

struct FollowCase {
    const char* what;
    const char* settings;
    const char* clockSink; // where the clock's words are heard
};

// Would catch the clock's words, recorded or synthesised, sounding over the
// reader or cutting it off, or waiting far longer than it speaks.
TEST_F(ScreenReaderTurnTest, TheClocksWordsFollowTheReadersWords)
{
    const FollowCase cases[] = {
        {"the recordings", "", PrivateSoundServer::SinkName},
        {"the system's voice", "voice=1\r\n", ReaderSink},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        auto clock = Record(PrivateSoundServer::SinkName);
        auto reader = Record(ReaderSink);
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(FDispatcher->say({"-l", "ru", "-P", "message", ReaderText}));
        QThread::msleep(1000);
        const Clock::time_point asked = Clock::now();
        StartClock();
        // The reader's five seconds, then the clock's three (on the reader's
        // sink too when it speaks through the dispatcher), then quiet.
        const bool together = std::string(c.clockSink) == ReaderSink;
        MonitorRecorder& last = together ? *reader : *clock;
        EXPECT_TRUE(last.waitUntilHeard(1, 2s, 25s)) << "the clock's words never ended in quiet";
        const double clockOrigin = clock->sampleAt(start) * 1000.0 / MonitorRecorder::RateHz;
        const double readerOrigin = reader->sampleAt(start) * 1000.0 / MonitorRecorder::RateHz;
        const auto clockSounds = SoundFixtures::Sounds(clock->stop(), MonitorRecorder::RateHz, PartingMs);
        const auto readerSounds = SoundFixtures::Sounds(reader->stop(), MonitorRecorder::RateHz, PartingMs);
        std::cout << c.what << ", asked at " << Ms(asked - start) / 1000
                  << " s\nreader's sink: " << SoundFixtures::Describe(readerSounds, readerOrigin)
                  << "\nclock's sink:  " << SoundFixtures::Describe(clockSounds, clockOrigin) << '\n';
        ASSERT_EQ(readerSounds.size(), together ? 2u : 1u) << "the reader's words, and the clock's with them";
        const auto& words = together ? readerSounds : clockSounds;
        ASSERT_FALSE(words.empty()) << "the clock said nothing";
        if (together) {
            EXPECT_TRUE(clockSounds.empty()) << "the recordings spoke as well";
        }
        const double readerEnd = readerSounds.front().endMs - readerOrigin;
        const double clockStart = words.back().startMs - (together ? readerOrigin : clockOrigin);
        EXPECT_GT(readerEnd, Ms(asked - start) + 1000) << "the reader was still reading when the clock was asked";
        EXPECT_GT(clockStart, readerEnd) << "the clock spoke over the reader";
        EXPECT_LT(clockStart, readerEnd + 1000) << "the clock did not follow within a second";
        FClock->kill();
        FClock->waitForFinished();
        FClock.reset();
    }
}

struct FaultCase {
    const char* what;
    Fault fault;
    bool systemVoice;
};

// Would catch a clock that keeps silent, or is held, by a speech-dispatcher
// that is not there, has gone or does not answer, with either voice: the
// recordings always speak, and the clock still ends when asked.
TEST_F(ScreenReaderTurnTest, TheRecordingsSpeakWhateverTheDispatcherDoes)
{
    const FaultCase cases[] = {
        {"recordings, dispatcher running", Fault::None, false},
        {"recordings, dispatcher absent", Fault::Absent, false},
        {"recordings, dispatcher killed", Fault::Killed, false},
        {"recordings, dispatcher stopped (SIGSTOP)", Fault::Stopped, false},
        {"system's voice, dispatcher absent", Fault::Absent, true},
        {"system's voice, dispatcher killed", Fault::Killed, true},
        {"system's voice, dispatcher stopped (SIGSTOP)", Fault::Stopped, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.systemVoice ? "voice=1\r\n" : "");
        ASSERT_TRUE(FDispatcher->start());
        FDispatcher->fail(c.fault);
        auto clock = Record(PrivateSoundServer::SinkName);
        const Clock::time_point asked = Clock::now();
        StartClock();
        EXPECT_TRUE(clock->waitUntilHeard(1, 1000ms, 15s));
        const double askedMs = clock->sampleAt(asked) * 1000.0 / MonitorRecorder::RateHz;
        const auto sounds = SoundFixtures::Sounds(clock->stop(), MonitorRecorder::RateHz, PartingMs);
        ASSERT_FALSE(sounds.empty()) << "the clock said nothing";
        std::cout << c.what << ": the clock's words " << SoundFixtures::Describe(sounds, askedMs) << " after --say\n";
        EXPECT_LT(sounds.front().startMs - askedMs, 5000);
        FClock->terminate();
        const Clock::time_point terminated = Clock::now();
        EXPECT_TRUE(FClock->waitForFinished(5000)) << "the clock did not end";
        std::cout << c.what << ": ended " << Ms(Clock::now() - terminated) << " ms after SIGTERM\n";
        FClock.reset();
        FDispatcher->resume();
    }
}

} // namespace
