// The player with the speech service: runs of words said as one message,
// sound files played in their place in turns the service gives, and the
// recordings in place of words the service cannot say.
#include "CPlayer.h"
#include "RecordingSoundService.h"
#include "RecordingSpeechService.h"
#include "SoundFixtures.h"
#include "WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <sndfile.h>

using namespace std::chrono_literals;
using Outcome = SpeechService::Outcome;
using Urgency = SpeechService::Urgency;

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

// Tones of known lengths: a.wav 200 ms, b.wav 300 ms, c.wav 100 ms; the
// stand-in of the sound service ends each as soon as it starts, and the
// stand-in of the speech service notes how many files had begun at each call.
class PlayerSpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        for (const auto& [name, ms] : {std::pair{"a", 200}, {"b", 300}, {"c", 100}})
            ASSERT_TRUE(SoundFixtures::WriteTone(Path(name), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 440, ms}));
        FSound.SetEndingAtOnce();
    }

    QString Path(const char* name) const { return FFolder.filePath(L(name) + QLatin1String(".wav")); }

    // Names stand for the tones, "x" for a file that is not there.
    QString Playlist(std::initializer_list<const char*> names) const
    {
        QStringList entries;
        for (const char* name : names)
            entries << Path(name);
        return entries.join(QLatin1Char('|'));
    }

    QStringList Paths(std::initializer_list<const char*> names) const
    {
        QStringList paths;
        for (const char* name : names)
            paths << Path(name);
        return paths;
    }

    static bool WaitUntilIdle(const CPlayer& player)
    {
        return WaitUntil([&] { return !player.Playing(); });
    }

    QTemporaryDir FFolder;
    RecordingSoundService FSound;
    RecordingSpeechService FSpeech{[this] { return QString::number(FSound.Paths().size()); }};
};

struct SpeechCase {
    const char* what;
    std::initializer_list<const char*> entries;
    std::initializer_list<const char*> words;
    Outcome answer;
    std::initializer_list<const char*> calls; // each with the files begun by then
    std::initializer_list<const char*> played;
};

// Would catch words split into several messages (a sentence said word by
// word) or joined across a sound file, a file played out of its place, a
// file that plays before its turn or a turn kept after the files (the screen
// reader silenced for nothing), a turn held back for less than the files
// take, and words that go unsaid when the service does not answer.
TEST_F(PlayerSpeechTest, WordsAreOneMessageAndFilesPlayInTheirPlaceInTurns)
{
    const SpeechCase cases[] = {
        {"words only", {"x", "x"}, {"сейчас", "пять"}, Outcome::Done, {"speak сейчас пять | 0"}, {}},
        {"a chime, words, a chime, words",
         {"a", "x", "x", "b", "x", "x"},
         {"", "сейчас", "четырнадцать", "", "пять", "минут"},
         Outcome::Done,
         {"turn 500 | 0", "end turn | 1", "speak сейчас четырнадцать | 1", "turn 600 | 1", "end turn | 2",
          "speak пять минут | 2"},
         {"a", "b"}},
        {"the recordings, with a missing one",
         {"a", "x", "b", "c"},
         {},
         Outcome::Done,
         {"turn 900 | 0", "end turn | 3"},
         {"a", "b", "c"}},
        {"an alarm file before the words",
         {"c", "x"},
         {"", "сейчас"},
         Outcome::Done,
         {"turn 400 | 0", "end turn | 1", "speak сейчас | 1"},
         {"c"}},
        {"no service: the words' own files",
         {"a", "b", "c"},
         {"", "сейчас", "пять"},
         Outcome::Unavailable,
         {"turn 0 | 0", "speak сейчас пять | 1", "turn 0 | 1"},
         {"a", "b", "c"}},
    };
    for (const SpeechCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSoundService sound;
        sound.SetEndingAtOnce();
        RecordingSpeechService speech([&] { return QString::number(sound.Paths().size()); });
        speech.SetAnswer(c.answer);
        QStringList words;
        for (const char* text : c.words)
            words << L(text);
        {
            CPlayer player;
            player.Play(Playlist(c.entries), words);
            EXPECT_TRUE(WaitUntilIdle(player));
        }
        QStringList calls;
        for (const char* call : c.calls)
            calls << L(call);
        EXPECT_EQ(speech.Calls(), calls);
        EXPECT_EQ(sound.Paths(), Paths(c.played));
    }
}

// Would catch an alarm that waits for the others as long as an announcement
// does, and an announcement that interrupts them like an alarm.
TEST_F(PlayerSpeechTest, EveryCallOfAPlaylistHasItsUrgency)
{
    for (const Urgency urgency : {Urgency::Alarm, Urgency::Announcement}) {
        RecordingSpeechService speech;
        {
            CPlayer player;
            player.Play(Playlist({"a", "x"}), {QString(), L("сейчас")}, urgency);
            EXPECT_TRUE(WaitUntilIdle(player));
        }
        EXPECT_EQ(speech.Urgencies(), (std::vector<Urgency>{urgency, urgency}));
    }
}

// Would catch a stop that waits for the message to end, lets the files after
// it play, or leaves the player Playing; and an exit held for good by words
// that never end.
TEST_F(PlayerSpeechTest, StopAndExitCutTheWordsOff)
{
    FSpeech.HoldSpeech(true);
    {
        CPlayer player;
        player.Play(Playlist({"x", "a"}), {L("сейчас"), QString()});
        ASSERT_TRUE(FSpeech.WaitForCalls(1));
        player.Stop();
        EXPECT_FALSE(player.Playing());
    }
    EXPECT_EQ(FSound.Paths(), QStringList());

    auto player = std::make_unique<CPlayer>();
    player->Play(Playlist({"x"}), {L("сейчас")});
    ASSERT_TRUE(FSpeech.WaitForCalls(2));
    const auto start = std::chrono::steady_clock::now();
    player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, CPlayer::LongestWaitAtExit + 500ms);
}

// Would catch a listener not told when the service fails, or when it comes back.
TEST_F(PlayerSpeechTest, TheListenerHearsEachAnswer)
{
    std::vector<bool> heard;
    std::mutex lock;
    CPlayer player;
    player.SetSpeechListener([&](bool answered) {
        std::lock_guard<std::mutex> guard(lock);
        heard.push_back(answered);
    });
    for (const Outcome answer : {Outcome::Unavailable, Outcome::Unavailable, Outcome::Done, Outcome::Done}) {
        FSpeech.SetAnswer(answer);
        player.Play(Playlist({"x"}), {L("сейчас")});
        ASSERT_TRUE(WaitUntilIdle(player));
    }
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(heard, (std::vector<bool>{false, false, true, true}));
}

// Would catch a voice that speaks through the service never having it
// started ahead (the first words of a minute late by its start), and the
// recordings starting it for nothing.
TEST_F(PlayerSpeechTest, PrepareMakesReadyWhatThePlaylistStartsWith)
{
    CPlayer player;
    player.Prepare(Playlist({"x", "a"}), {L("сейчас"), QString()});
    player.Prepare(Playlist({"a", "x"}), {QString(), L("сейчас")});
    player.Prepare(Playlist({"b"}));
    ASSERT_TRUE(FSpeech.WaitForCalls(3));
    ASSERT_TRUE(WaitUntil([&] { return FSound.Prepared().size() == 2; }));
    QStringList calls = FSpeech.Calls();
    for (QString& call : calls)
        call = call.section(QLatin1String(" | "), 0, 0);
    calls.sort();
    EXPECT_EQ(calls, (QStringList{"prepare", "prepare start", "prepare start"}));
    EXPECT_EQ(FSound.Prepared(), Paths({"a", "b"}));
}

} // namespace
