#include "MainWindowFixture.h"

#include "FilenameEdit.h"
#include "MemIniFile.h"
#include "SettingsFile.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <set>
#include <utility>

namespace {

using SettingsWindowTest = MainWindowTest;

std::multiset<std::pair<QString, QString>> TimesAndTexts(const std::vector<SEVENT>& events)
{
    std::multiset<std::pair<QString, QString>> result;
    for (const SEVENT& event : events)
        result.emplace(DateTime::FormatLongTime(DateTime::TimeOf(event.Time)), event.Desc + '|' + event.File);
    return result;
}

// Long texts compared without printing them.
QString Compared(const QString& got, const QString& expected)
{
    return got == expected ? QStringLiteral("the same")
                           : QStringLiteral("%1 characters instead of %2").arg(got.size()).arg(expected.size());
}

} // namespace

// Catches reminders lost or changed on the way through the window at a
// scale where every per-event lookup must be cheap.
TEST_F(SettingsWindowTest, TwentyThousandRemindersComeBackFromASave)
{
    constexpr int Count = 20000;
    QStringList lines{"[settings]", "state=1"};
    std::vector<SEVENT> written;
    for (int n = 1; n <= Count; ++n) {
        const SEVENT event{DateTime::EncodeTime(n % 24, n % 60, 0), QString::fromUtf8("Напоминание %1").arg(n),
                           n % 3 ? QString() : QStringLiteral("voicelib/bell%1.wav").arg(n % 4)};
        written.push_back(event);
        lines << QStringLiteral("[event%1]").arg(n) << "time=" + DateTime::FormatLongTime(event.Time)
              << "desc=" + event.Desc << "file=" + event.File;
    }
    WriteIni(lines);
    Start();
    ASSERT_EQ(lstEvents()->count(), Count);
    for (int row = 1; row < Count; ++row)
        ASSERT_LE(
            QString::compare(lstEvents()->item(row - 1)->text(), lstEvents()->item(row)->text(), Qt::CaseInsensitive),
            0)
            << "row " << row;
    Button1()->click();
    const std::vector<SEVENT> saved = SettingsFile::ReadEvents(TMemIniFile(IniPath()));
    ASSERT_EQ(saved.size(), size_t(Count));
    EXPECT_TRUE(TimesAndTexts(saved) == TimesAndTexts(written));
}

// Catches a field that cuts a text the file holds (a line edit stops at
// 32,767 characters) when the save takes the text back from it.
TEST_F(SettingsWindowTest, LongTextsSurviveASaveWhileShownInTheirFields)
{
    const QString desc = QString::fromUtf8("Очень длинное описание ").repeated(3000);
    const QString file = QStringLiteral("/sounds/") + QString(40000, QLatin1Char('f')) + ".wav";
    ASSERT_GT(desc.size(), 32767);
    WriteIni(
        {"[settings]", "file=" + file, "welcome=" + file, "[event1]", "time=9:00:00", "desc=" + desc, "file=" + file});
    Start();
    ASSERT_EQ(lstEvents()->count(), 1);
    EXPECT_EQ(Compared(txtDesc()->text(), desc), "the same"); // the event is selected, its fields bound
    Button1()->click();
    const TMemIniFile saved(IniPath());
    EXPECT_EQ(Compared(saved.ReadString("event1", "desc", ""), desc), "the same");
    EXPECT_EQ(Compared(saved.ReadString("event1", "file", ""), file), "the same");
    EXPECT_EQ(Compared(saved.ReadString("settings", "file", ""), file), "the same");
    EXPECT_EQ(Compared(saved.ReadString("settings", "welcome", ""), file), "the same");
}

// Catches the starting settings built into the program going unread, which
// leaves a first start without them.
TEST_F(SettingsWindowTest, BuiltInStartingSettingsAreRead)
{
    const TMemIniFile builtIn(QStringLiteral(":/settings/horalia.ini"));
    EXPECT_TRUE(builtIn.SectionExists(SettingsFile::SettingsSection));
}
