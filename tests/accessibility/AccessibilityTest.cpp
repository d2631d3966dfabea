// The windows used with the keyboard alone and read by a screen reader:
// what the AT-SPI bridge reads (Qt's accessible interfaces) and what the keys
// do, in the program's own windows under the offscreen platform.
#include "MainWindowFixture.h"

#include "AboutUnit.h"
#include "DesktopServices.h"
#include "MaskEdit.h"
#include "Panel.h"
#include "ShadowLabel.h"
#include "TrayIcon.h"
#include "WidgetTestSupport.h"
#include "eventunit.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class AccessibilityTest : public MainWindowTest {
protected:
    // The window started, shown and active, as a user has it before a key.
    TfrmMain& StartActive()
    {
        TfrmMain& form = Start();
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }

    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // The control with the focus as a screen reader names it.
    static QString Focused()
    {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("<none>");
        return focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName();
    }

    // Tab from the page's tab until the focus comes back to it.
    static QStringList TabWalk(QTabWidget& pages)
    {
        QTabBar* tabs = pages.tabBar();
        tabs->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int step = 0; step < 40; ++step) {
            Press(Qt::Key_Tab);
            if (QApplication::focusWidget() == tabs)
                return reached;
            reached.append(Focused());
        }
        reached.append(QStringLiteral("<the walk never came back to the tabs>"));
        return reached;
    }
};

const QStringList Buttons = {"OK", "Сказать", "Выход", "О программе"};

} // namespace

// Each page in the order of its controls, every one of them reached: a fault
// leaves a control only the mouse can reach, or sends the focus astray.
TEST_F(AccessibilityTest, TabReachesEveryControlOfEachPageInOrder)
{
    WriteIni({"[settings]", "alarm=1", "quiet=1", "[event1]", "time=9:00:00", "desc=Планёрка", "file="});
    TfrmMain& form = StartActive();
    QTabWidget& pages = *ctrlPages();
    QStringList slotNames;
    for (int number = 0; number < 10; ++number)
        slotNames.append(QStringLiteral("Слово %1").arg(number));
    const QStringList expected[] = {
        QStringList{"Постоянный интервал", "Будильник", "Время будильника", "Звук будильника",
                    "Выбрать звук будильника"}
            + slotNames + Buttons,
        QStringList{"Список событий", "Время события", "Описание события", "Звук события", "Выбрать звук события"}
            + Buttons,
        QStringList{"Автоматический запуск при входе в систему", "Показывать окна с напоминаниями", "Файл приветствия",
                    "Выбрать файл приветствия", "Тихие часы", "Тихие часы с", "Тихие часы до",
                    "Молчать, когда рабочий стол просит не беспокоить", "и напоминания без звука", "Голос"}
            + Buttons,
    };
    for (int page = 0; page < 3; ++page) {
        pages.setCurrentIndex(page);
        EXPECT_EQ(TabWalk(pages), expected[page]) << "page " << page;
    }
    form.hide();
}

// Ctrl+Tab and Ctrl+Shift+Tab move between the pages from any control.
TEST_F(AccessibilityTest, CtrlTabTurnsThePages)
{
    StartActive();
    cbo(3)->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ctrlPages()->currentIndex(), 1);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ctrlPages()->currentIndex(), 2);
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ctrlPages()->currentIndex(), 1);
}

// The menu key and Shift+F10 open the event list's menu at its current item.
TEST_F(AccessibilityTest, TheMenuKeyAndShiftF10OpenTheEventListsMenu)
{
    WriteIni({"[event1]", "time=9:00:00", "desc=Планёрка", "file="});
    TfrmMain& form = StartActive();
    ctrlPages()->setCurrentIndex(1);
    lstEvents()->setFocus(Qt::TabFocusReason);
    const QRect item(lstEvents()->viewport()->mapToGlobal(lstEvents()->visualItemRect(lstEvents()->item(0)).topLeft()),
                     lstEvents()->visualItemRect(lstEvents()->item(0)).size());
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key& key : {Key{Qt::Key_Menu, Qt::NoModifier}, Key{Qt::Key_F10, Qt::ShiftModifier}}) {
        Press(key.key, key.modifiers);
        EXPECT_TRUE(form.mnuEvents->isVisible()) << QKeySequence(key.key | key.modifiers).toString().toStdString();
        EXPECT_TRUE(item.contains(form.mnuEvents->pos())) << "the menu opens at the current item";
        EXPECT_TRUE(form.mnuEvents->actions().at(1)->isEnabled()) << "prepared as for a right click";
        form.mnuEvents->hide();
    }
}

// A reminder popup closes with Enter on its button and with Escape.
TEST_F(AccessibilityTest, EnterAndEscapeCloseTheReminderPopup)
{
    TfrmMain& form = StartActive();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QPointer<TfrmEvent> popup = ShowEventPopup(&form, QStringLiteral("Планёрка"));
        popup->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
        Press(key);
        // A shortcut presses its button as a click would be seen, a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup || !popup->isVisible(); }, 1000))
            << QKeySequence(key).toString().toStdString();
    }
}

// The popup's text is painted by hand: a screen reader must still read it,
// announce the popup as an alert with that text, and its button must say
// what it is.
TEST_F(AccessibilityTest, ThePopupsTextAndButtonAreReadByAScreenReader)
{
    TfrmMain& form = Start();
    TfrmEvent* popup = ShowEventPopup(&form, QStringLiteral("Планёрка"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(popup);
    EXPECT_EQ(window->role(), QAccessible::AlertMessage);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Планёрка"));
    EXPECT_EQ(window->text(QAccessible::Description), QStringLiteral("Планёрка"));
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(Child<Panel>(*popup, "pnlText"));
    QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(Child<QPushButton>(*popup, "btnOK"));
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Планёрка"));
    EXPECT_EQ(ok->text(QAccessible::Name), QStringLiteral("OK"));
    EXPECT_FALSE(ok->text(QAccessible::Description).isEmpty());
    popup->close();
}

// A screen reader names a combo box by its label and speaks the chosen item
// from its description: the description follows every change, from the
// settings, the keyboard or the program; the window is a frame, not a filler.
TEST_F(AccessibilityTest, EachComboBoxDescribesItsChosenItem)
{
    WriteIni({"[settings]", "constant=6", "ph0=2", "ph9=9", "voice=1"});
    TfrmMain& form = StartActive();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
    const auto description = [](QComboBox* box) {
        return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
    };
    EXPECT_EQ(description(Control<QComboBox>("cboConstant")), QStringLiteral("10 мин")) << "as loaded";
    EXPECT_EQ(description(cbo(0)), QStringLiteral("\"сейчас\""));
    EXPECT_EQ(description(cbo(9)), QStringLiteral("bell0.wav"));
    EXPECT_EQ(description(cbo(5)), QStringLiteral("(нет)"));
    cbo(9)->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Down);
    EXPECT_EQ(description(cbo(9)), QStringLiteral("bell1.wav")) << "after a key";
    cbo(5)->setCurrentIndex(3);
    EXPECT_EQ(description(cbo(5)), QStringLiteral("<год>")) << "set by the program";
    auto* voice = Control<QComboBox>("cboVoice");
    // Named, as every combo box is, by the label it is labelled by.
    const auto labels = QAccessible::queryAccessibleInterface(voice)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("Голос"));
    EXPECT_EQ(description(voice), QStringLiteral("Голос: синтезатор речи системы"));
    ctrlPages()->setCurrentIndex(2);
    voice->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Up);
    EXPECT_EQ(description(voice), QStringLiteral("Голос: записанные слова"));
}

// The about window's links are reached with Tab after "OK" and opened with
// Enter or Space, as a click opens them.
TEST_F(AccessibilityTest, TheAboutWindowsLinksOpenFromTheKeyboard)
{
    struct RecordingServices : DesktopServices {
        void openUrl(const QString& target) override { Opened.append(target); }
        QStringList Opened;
    } services;
    SetDesktopServices(&services);
    QTemporaryDir program;
    for (const char* document : {"README.md", "LICENSE"})
        QFile(program.filePath(document)).open(QIODevice::WriteOnly);
    TfrmAbout about(nullptr, program.path());
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    EXPECT_EQ(QApplication::focusWidget(), Child<QPushButton>(about, "btnOK"));
    // The project's own addresses are links only where the build names them.
    QStringList links{"lblCompanyWeb", "lblCompanyMail"};
    if (!TfrmAbout::ProjectWeb().isEmpty())
        links << "lblTeamWeb";
    if (!TfrmAbout::ProjectMail().isEmpty())
        links << "lblTeamMail";
    QStringList reached;
    const int keys[] = {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter, Qt::Key_Space};
    for (int i = 0; i < links.size(); ++i) {
        Press(Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->objectName());
        Press(keys[i]);
    }
    EXPECT_EQ(reached, links);
    EXPECT_EQ(services.Opened.size(), links.size());
    EXPECT_TRUE(about.isVisible()) << "Enter on a link opens the link, not the default button";
    SetDesktopServices(nullptr);
}

// The tray icon's tooltip names the clock and, while the alarm is on, its time.
TEST_F(AccessibilityTest, TheTrayTooltipShowsTheAlarmWhileItIsOn)
{
    WriteIni({"[settings]", "alarm=1", "time=07:30"});
    Start();
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia, будильник на 07:30"));
    txtAlarm()->setText(QStringLiteral(" 6:45"));
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia, будильник на 06:45")) << "the optional hour digit is a blank";
    for (const char* never : {" 6:4", "25:00", "12:60"}) {
        txtAlarm()->setText(QString::fromLatin1(never));
        EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia")) << never << ": no alarm rings at it";
    }
    txtAlarm()->setText(QStringLiteral("06:45"));
    chkAlarm()->setChecked(false);
    EXPECT_EQ(Shell().Tray->hint(), QStringLiteral("Horalia"));
}
