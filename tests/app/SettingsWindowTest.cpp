#include "MainWindowFixture.h"

#include "FilenameEdit.h"
#include "MemIniFile.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using SettingsWindowTest = MainWindowTest;

// Long texts compared without printing them.
QString Compared(const QString& got, const QString& expected)
{
    return got == expected ? QStringLiteral("the same")
                           : QStringLiteral("%1 characters instead of %2").arg(got.size()).arg(expected.size());
}

} // namespace

// Catches a list box that shows other events, or in another order, than the
// clock holds, at a scale where filling it item by item in place would take
// minutes.
TEST_F(SettingsWindowTest, TwentyThousandRemindersFillTheListInTheClocksOrder)
{
    constexpr int Count = 20000;
    QStringList lines{"[settings]", "state=1"};
    for (int n = 1; n <= Count; ++n)
        lines << QStringLiteral("[event%1]").arg(n)
              << "time=" + DateTime::FormatLongTime(DateTime::EncodeTime(n % 24, n % 60, 0))
              << QString::fromUtf8("desc=Напоминание %1").arg(n) << "file=";
    WriteIni(lines);
    Start();
    ASSERT_EQ(lstEvents()->count(), Count);
    for (int row = 0; row < Count; ++row)
        ASSERT_EQ(lstEvents()->item(row)->text(), EventItemText(Model().Events().At(row))) << "row " << row;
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
