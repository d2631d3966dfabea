// The clock's voice: the recordings, or the system's speech synthesiser
// saying the same slots, and what the clock says when the synthesiser does
// not answer.
#include "ModelFixture.h"
#include "WaitUntil.h"

#include <QSignalSpy>

namespace {

using Outcome = SpeechService::Outcome;
using Urgency = SpeechService::Urgency;

class ClockVoiceTest : public ModelTest {
protected:
    // "сейчас", a chime, the hours and the minutes.
    void SetUp() override
    {
        ModelTest::SetUp();
        WriteIni({"[settings]", "ph0=2", "ph1=9", "ph2=7", "ph3=8", "state=1"});
        for (const char* file : {"voicelib/now.wav", "voicelib/bell0.wav", "voicelib/c14.wav", "voicelib/chasov.wav",
                                 "voicelib/c5.wav", "voicelib/minut.wav", "alarm.wav"})
            Touch(QString::fromLatin1(file));
    }

    // Speech's calls without the hold's length, which the files' do not
    // have, and without the check of a choice, which runs beside them.
    QStringList SpeechCalls() const
    {
        QStringList calls = Speech.Calls();
        calls.removeAll(QStringLiteral("answers"));
        for (QString& call : calls) {
            if (call.startsWith(QLatin1String("turn ")))
                call = QStringLiteral("turn");
        }
        return calls;
    }

    QStringList PlayedNames() const
    {
        QStringList names;
        for (const QString& path : Sound.SettledPaths())
            names << path.section(QLatin1Char('/'), -1);
        return names;
    }
};

// Would catch the system's voice saying the words one by one or leaving the
// chime out, the recordings played as well, an alarm that waits as long as
// an announcement for the screen reader, and the recordings' voice asking
// the synthesiser to speak.
TEST_F(ClockVoiceTest, TheSystemsVoiceSaysTheSlotsWordsAndTheChimesPlayInPlace)
{
    Clock& clock = StartClock();
    clock.Set(&SSettings::Voice, int(ChoiceLists::SystemVoice));
    clock.Set(&SSettings::File, QStringLiteral("alarm.wav"));
    clock.Say(true, QString());
    ASSERT_TRUE(WaitUntil([&] { return SpeechCalls().size() >= 6 && Speech.Calls().contains("answers"); }));
    EXPECT_EQ(SpeechCalls(), QStringList({"turn", "end turn", "speak сейчас", "turn", "end turn",
                                          "speak четырнадцать часов пять минут"}));
    EXPECT_EQ(PlayedNames(), QStringList({"alarm.wav", "bell0.wav"}));
    EXPECT_EQ(Speech.Urgencies(), std::vector<Urgency>(4, Urgency::Alarm));

    clock.Set(&SSettings::Voice, int(ChoiceLists::RecordedVoice));
    clock.Say(false, QString());
    ASSERT_TRUE(WaitUntil([&] { return Sound.SettledPaths().size() == 8; }));
    EXPECT_EQ(PlayedNames().mid(2),
              QStringList({"now.wav", "bell0.wav", "c14.wav", "chasov.wav", "c5.wav", "minut.wav"}));
    ASSERT_TRUE(WaitUntil([&] { return SpeechCalls().size() == 8; }));
    EXPECT_EQ(SpeechCalls().mid(6), QStringList({"turn", "end turn"}));
    EXPECT_EQ(Speech.Urgencies().back(), Urgency::Announcement);
}

// Would catch a synthesiser that fails in silence (neither word nor
// message), a message repeated at each announcement, one left on the page
// once the synthesiser answers again or the recordings are chosen, and a
// choice of the system's voice that is not checked until the next minute.
TEST_F(ClockVoiceTest, ASynthesiserThatDoesNotAnswerIsSaidOnceAndTheRecordingsSpeak)
{
    Speech.SetAnswer(Outcome::Unavailable);
    Clock& clock = StartClock();
    QSignalSpy changed(&clock, &Clock::voiceFailureChanged);
    clock.Set(&SSettings::Voice, int(ChoiceLists::SystemVoice));
    ASSERT_TRUE(WaitUntil([&] { return clock.SystemVoiceFails(); })) << "the choice was not checked";
    EXPECT_EQ(changed.count(), 1);

    clock.Say(false, QString());
    ASSERT_TRUE(WaitUntil([&] { return Sound.SettledPaths().size() == 6; }));
    EXPECT_EQ(PlayedNames(), QStringList({"now.wav", "bell0.wav", "c14.wav", "chasov.wav", "c5.wav", "minut.wav"}));
    clock.Say(false, QString());
    ASSERT_TRUE(WaitUntil([&] { return Sound.SettledPaths().size() == 12; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "said again";

    Speech.SetAnswer(Outcome::Done);
    clock.Say(false, QString());
    ASSERT_TRUE(WaitUntil([&] { return !clock.SystemVoiceFails(); }));
    EXPECT_EQ(changed.count(), 2);

    Speech.SetAnswer(Outcome::Unavailable);
    clock.Say(false, QString());
    ASSERT_TRUE(WaitUntil([&] { return clock.SystemVoiceFails(); }));
    clock.Set(&SSettings::Voice, int(ChoiceLists::RecordedVoice));
    EXPECT_FALSE(clock.SystemVoiceFails());
    EXPECT_EQ(changed.count(), 4);
}

// Would catch a clock started with the system's voice that is silent about
// a synthesiser that is not there until its first announcement.
TEST_F(ClockVoiceTest, AClockStartedWithTheSystemsVoiceChecksItAtOnce)
{
    WriteIni({"[settings]", "voice=1"});
    Speech.SetAnswer(Outcome::Unavailable);
    Clock& clock = StartClock();
    EXPECT_TRUE(WaitUntil([&] { return clock.SystemVoiceFails(); }));
    EXPECT_EQ(Speech.Calls(), QStringList{"answers"});
}

} // namespace
