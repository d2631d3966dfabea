#include "MainWindowFixture.h"
#include "WaitUntil.h"

#include "Dtunit.h"
#include "FilenameEdit.h"
#include "TrayIcon.h"

#include <QComboBox>
#include <QPushButton>

namespace {

class MainWindowComposerTest : public MainWindowTest {
protected:
    // The files that play for these tokens at the test's moment, every one
    // of them present in the voice library folder.
    QStringList Spoken(const QStringList& tokens)
    {
        QStringList list = {DateTime::FormatTimestamp(Now)};
        list += tokens;
        QString playlist;
        EXPECT_TRUE(ExpandTokens(list, playlist));
        QStringList files;
        for (const QString& entry : playlist.split('|', Qt::SkipEmptyParts)) {
            files << QString(entry).replace('\\', '/').toLower();
            Touch(files.last());
        }
        return files;
    }

    void SetSlots(const std::vector<int>& items)
    {
        for (int number = 0; number < 10; ++number)
            Form->findChild<QComboBox*>(QStringLiteral("cbo%1").arg(number))
                ->setCurrentIndex(number < int(items.size()) ? items[number] : 0);
    }
};

} // namespace

// Through the window: the slots in number order, repeats and chimes among
// the phrases, and what the alarm flag and the prefix add.
TEST_F(MainWindowComposerTest, SaySpeaksTheSlotsInNumberOrder)
{
    Start();
    const QStringList spoken = Spoken({"NOW", "HOUR", "MINUTE", "voicelib\\bell3.wav", "NOW"});
    SetSlots({2, 7, 0, 8, 12, 0, 0, 0, 0, 2});
    Control<QPushButton>("btnSay2")->click();
    EXPECT_EQ(Sound.SettledPaths(), spoken);
}

TEST_F(MainWindowComposerTest, EverySayButtonAndALeftTrayClickSpeak)
{
    Start();
    const QStringList spoken = Spoken({"NOW"});
    SetSlots({2});
    int expected = 0;
    for (const char* say : {"btnSay", "btnSay2", "btnSay3"}) {
        Control<QPushButton>(say)->click();
        expected += spoken.size();
        ASSERT_EQ(Sound.SettledPaths().size(), expected);
    }
    emit Form->Tray->click(Qt::RightButton, Qt::NoModifier, QPoint());
    emit Form->Tray->click(Qt::MiddleButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(Sound.SettledPaths().size(), expected);
    emit Form->Tray->click(Qt::LeftButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(Sound.SettledPaths().size(), expected + spoken.size());
}

TEST_F(MainWindowComposerTest, AlarmFileThenPrefixThenTheTime)
{
    Start();
    const QStringList spoken = Spoken({"HOUR"});
    for (const char* file : {"alarm.wav", "e1.wav", "e2.wav"})
        Touch(file);
    SetSlots({7});
    txtAlarmFile()->setText("alarm.wav");
    Model().Say(true, "e1.wav|e2.wav");
    EXPECT_EQ(Sound.SettledPaths(), QStringList({"alarm.wav", "e1.wav", "e2.wav"}) + spoken);
}

TEST_F(MainWindowComposerTest, AnEmptyAlarmFieldOrEmptySlotsLeaveOnlyTheRest)
{
    Start();
    Touch("e1.wav");
    txtAlarmFile()->setText("");
    Model().Say(true, "e1.wav");
    EXPECT_EQ(Sound.SettledPaths(), QStringList({"e1.wav"}));
}

TEST_F(MainWindowComposerTest, ReadsTheClockOnceAndSpeaksThatMoment)
{
    Start();
    // Each reading of the clock moves it a minute on: a second reading would
    // speak another minute than the first.
    int readings = 0;
    const TDateTime start = Now;
    DateTime::SetClock([&] { return start + (readings++) / 1440.0; });
    const QStringList spoken = Spoken({"HOUR", "MINUTE"});
    SetSlots({7, 8});
    btnSay()->click();
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(Sound.SettledPaths(), spoken);
}

// Would catch a stream opened when nothing is due (a sleeping sink woken for
// nothing), one made ready too late or for another word than the first, and
// the making ready standing in for the announcement itself.
TEST_F(MainWindowComposerTest, TheLastSecondBeforeASpeakingMinuteMakesItsFirstWordReady)
{
    WriteIni({"[settings]", "constant=1", "ph0=9", "ph1=2"});
    Touch("voicelib/now.wav");   // bell0.wav, the first slot's chime, is missing
    const auto tickAt = [&](int minute, int second) {
        Now = DateTime::EncodeDateTime(2026, 12, 19, 14, minute, second, 2);
        Model().TimerTimer();
    };
    Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 5, 30);
    Start();
    tickAt(5, 58);
    EXPECT_TRUE(Sound.Prepared().isEmpty());
    tickAt(5, 59);
    // Found as playing finds it: the file itself, not the playlist's spelling.
    ASSERT_TRUE(WaitUntil([&] { return !Sound.Prepared().isEmpty(); }));
    EXPECT_EQ(Sound.Prepared(), QStringList({"voicelib/now.wav"}));
    EXPECT_TRUE(Sound.Paths().isEmpty());

    tickAt(6, 0);
    ASSERT_TRUE(Sound.WaitForPlays(1));
    EXPECT_EQ(Sound.Paths().first(), Sound.Prepared().first()) << "the word made ready is the word played";
    cboConstant()->setCurrentIndex(0);
    tickAt(6, 59);
    EXPECT_EQ(Sound.Prepared().size(), 1) << "nothing speaks at 14:07";
}
