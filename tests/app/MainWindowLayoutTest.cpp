/*
 * Checks the main window as it is really laid out: its size and place, the geometry of its
 * controls, the wording and order of its lists and menus, the fit of its texts and the tab order.
 * The tests start a window through the fixture and compare it with literal values, so a deliberate
 * change to the form needs the same change here. Widgets are found by object name, and renaming
 * one fails the test that looks for it.
 */
#include "MainWindowFixture.h"

#include "MaskEdit.h"
#include "TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

namespace {

// A control's object name and its expected rectangle, relative to its parent widget.
struct Placement {
    const char* name;
    QRect geometry;
};

// The texts come in index order, so a comparison checks positions as well as wording. Positions
// matter because the settings hold the chosen index, not the text.
QStringList ItemTexts(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts.append(combo.itemText(i));
    return texts;
}

} // namespace

// The form as laid out: a fault here moves or renames a control, or cuts a
// caption off with the desktop's font.
TEST_F(MainWindowTest, TheWindowHasItsFixedSizeTitleAndBorder)
{
    TfrmMain& form = Start();
    EXPECT_EQ(form.size(), QSize(379, 311));
    // Equal limits are what keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Horalia"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form.font().pointSize(), 8);
    // Placed by its frame, the frame's corner where the centred client's would be.
    QRect centred(QPoint(), form.size());
    // For an available area of 800 by 600 at the origin the centre is (399, 299), and a 379 by 311
    // window gets its corner at (210, 144).
    centred.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(form.frameGeometry().topLeft(), centred.topLeft());
    EXPECT_EQ(ctrlPages()->count(), 3);
    EXPECT_EQ(ctrlPages()->tabText(0), QStringLiteral("Основные"));
    EXPECT_EQ(ctrlPages()->tabText(1), QStringLiteral("События"));
    EXPECT_EQ(ctrlPages()->tabText(2), QStringLiteral("Прочие"));
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia"));
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_FALSE(Shell().Tray->isActive());
}

TEST_F(MainWindowTest, EveryControlStandsWhereTheFormPutsIt)
{
    TfrmMain& form = Start();
    // Several controls share a rectangle, such as Button1, btnOK2 and btnOK3, because coordinates
    // count from each one's own page. Of the ten slots only the ends of both columns are listed:
    // cbo0 at 152 and cbo4 at 248 leave 24 pixels per row.
    const Placement placements[] = {
        {"Button1", {288, 16, 75, 25}},      {"btnSay", {288, 48, 75, 25}},     {"btnExit", {288, 80, 75, 25}},
        {"btnAbout", {288, 112, 75, 25}},    {"btnOK2", {288, 16, 75, 25}},     {"btnSay2", {288, 48, 75, 25}},
        {"btnExit2", {288, 80, 75, 25}},     {"btnAbout2", {288, 112, 75, 25}}, {"btnOK3", {288, 16, 75, 25}},
        {"btnSay3", {288, 48, 75, 25}},      {"btnExit3", {288, 80, 75, 25}},   {"btnAbout3", {288, 112, 75, 25}},
        {"cboConstant", {168, 16, 105, 21}}, {"chkAlarm", {16, 50, 97, 17}},    {"txtAlarm", {168, 48, 105, 21}},
        {"txtAlarmFile", {16, 80, 257, 21}}, {"cbo0", {32, 152, 118, 21}},      {"cbo4", {32, 248, 118, 21}},
        {"cbo5", {168, 152, 118, 21}},       {"cbo9", {168, 248, 118, 21}},     {"lstEvents", {16, 16, 257, 129}},
        {"txtEvent", {120, 160, 49, 21}},    {"txtDesc", {16, 208, 257, 21}},   {"txtFile", {16, 248, 257, 21}},
        {"chkAutostart", {16, 16, 265, 17}}, {"chkPopups", {16, 40, 257, 17}},  {"txtWelcome", {16, 88, 257, 21}},
        {"Bevel1", {32, 136, 209, 2}},       {"cboVoice", {16, 243, 257, 21}},  {"lblVoiceFailure", {16, 265, 347, 16}},
        {"lblVoice", {16, 243, 0, 21}},
    };
    // The pages are all as large as the one shown.
    const QRect page = form.findChild<QWidget*>("pnlFrame")->contentsRect();
    // A missing name stops the test, as the lines after it use the pointer. The farthest edges in
    // the table are 363 to the right (288 + 75, 16 + 347) and 281 down (265 + 16), so a page
    // smaller than that fails.
    for (const Placement& placement : placements) {
        const QWidget* control = form.findChild<QWidget*>(placement.name);
        ASSERT_NE(control, nullptr) << placement.name;
        EXPECT_EQ(control->geometry(), placement.geometry) << placement.name;
        EXPECT_TRUE(page.contains(control->geometry())) << placement.name << " is cut off by the page's edge";
    }
    // Only the top left corner is compared for these; the zero sizes are placeholders, since a
    // label's size varies with its text and font.
    const Placement labels[] = {
        {"lblConstant", {16, 20, 0, 0}}, {"lblCount", {16, 128, 0, 0}}, {"lbl0", {18, 156, 0, 0}},
        {"lbl4", {18, 252, 0, 0}}, {"lbl5", {154, 156, 0, 0}}, {"lbl9", {154, 252, 0, 0}},
        {"Label1", {16, 164, 0, 0}}, {"lblDesc", {16, 191, 0, 0}}, {"lblFile", {16, 232, 0, 0}},
        {"lblWelcome", {16, 72, 0, 0}},
    };
    for (const Placement& label : labels) {
        const QWidget* control = form.findChild<QWidget*>(label.name);
        ASSERT_NE(control, nullptr) << label.name;
        EXPECT_EQ(control->pos(), label.geometry.topLeft()) << label.name;
    }
}

// Every text the window shows, whole, in each of the desktop fonts people
// have (run once more at 125 % scale): a fault here cuts a caption or a list
// item off, or wraps a caption onto a line the form has no room for.
TEST_F(MainWindowTest, EveryTextFitsInEachDesktopFont)
{
    // The application's font is shared by the whole process, so it is kept here and put back after
    // the loop.
    const QFont desktopFont = QApplication::font();
    for (const char* family : {"DejaVu Sans", "Noto Sans", "Liberation Sans"}) {
        SCOPED_TRACE(family);
        ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(family))) << "font not installed";
        // Set before Start(), so that the new window is built and laid out with this font.
        QApplication::setFont(QFont(QString::fromLatin1(family), 8));
        TfrmMain& form = Start();
        // Qt quietly substitutes another font when it cannot use the one asked for; fontInfo()
        // tells which was really taken, so the fit is not measured with the wrong one.
        ASSERT_EQ(form.fontInfo().family(), QString::fromLatin1(family));
        // Each clipped text is a failure of its own that does not stop the loop, so one run names
        // them all.
        for (const QString& clipped : ClippedTexts(form))
            ADD_FAILURE() << clipped.toStdString();
        Stop();
    }
    QApplication::setFont(desktopFont);
}

TEST_F(MainWindowTest, TheListsHoldTheirItems)
{
    TfrmMain& form = Start();
    // The index is the stored setting: 7 stands for 15 minutes and 10 for one hour. An item
    // inserted in the middle would change the meaning of existing settings files.
    EXPECT_EQ(ItemTexts(*cboConstant()),
              QStringList({"(нет)", "1 мин", "2 мин", "3 мин", "4 мин", "5 мин", "10 мин", "15 мин", "20 мин", "30 мин",
                           "1 час", "2 часа", "3 часа", "4 часа", "6 часов", "12 часов"}));
    EXPECT_EQ(cboConstant()->maxVisibleItems(), 16);
    // Here too the index is what a slot stores: 2 is "сейчас", and bell0.wav to bell9.wav take 9
    // to 18. The open list shows 9 of these 19 items at a time, and the others are reached by
    // scrolling.
    const QStringList slotItems = {"(нет)", "\"сегодня\"", "\"сейчас\"", "<год>", "<месяц>", "<день>",
                                   "<день недели>", "<часов>", "<минут>", "bell0.wav", "bell1.wav", "bell2.wav",
                                   "bell3.wav", "bell4.wav", "bell5.wav", "bell6.wav", "bell7.wav", "bell8.wav",
                                   "bell9.wav"};
    for (int number = 0; number < 10; ++number) {
        const auto* slot = form.findChild<QComboBox*>(QStringLiteral("cbo%1").arg(number));
        EXPECT_EQ(ItemTexts(*slot), slotItems);
        EXPECT_EQ(slot->maxVisibleItems(), 9);
        EXPECT_FALSE(slot->isEditable());
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl%1").arg(number))->text(), QString::number(number));
    }
    const QStringList tray = {"Открыть...", "Без звука", "", "Выход"};
    QStringList trayTexts;
    // A separator is turned into an empty string, which matches the third entry of the expected
    // list and so checks its place too.
    for (const QAction* action : Shell().mnuPopup.actions())
        trayTexts.append(action->isSeparator() ? QString() : action->text());
    EXPECT_EQ(trayTexts, tray);
    EXPECT_TRUE(Shell().mnuPopup.actions().at(1)->isCheckable()) << "«Без звука» without its tick";
    QStringList eventTexts;
    for (const QAction* action : form.mnuEvents->actions()) {
        eventTexts.append(action->text());
        // An action without an icon gives an empty list of sizes and fails here as well.
        EXPECT_EQ(action->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
    }
    EXPECT_EQ(eventTexts, QStringList({"Добавить", "Воспроизвести", "Удалить"}));
}

TEST_F(MainWindowTest, TabRunsThroughTheSlotsInNumberOrder)
{
    TfrmMain& form = Start();
    // The focus chain also holds widgets that Tab passes over, such as labels, so the search goes
    // on until one accepts Tab. It looks at the focus policy only: txtEvent and txtDesc are found
    // although they are disabled while no event is bound.
    auto next = [](QWidget* widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    // Stops at 8 because each slot is compared with the one after it; the last pair is cbo8 and
    // cbo9.
    for (int number = 0; number < 9; ++number) {
        QWidget* slot = form.findChild<QComboBox*>(QStringLiteral("cbo%1").arg(number));
        EXPECT_EQ(next(slot)->objectName(), QStringLiteral("cbo%1").arg(number + 1));
    }
    EXPECT_EQ(next(lstEvents()), txtEvent());
    EXPECT_EQ(next(txtEvent()), txtDesc());
}
