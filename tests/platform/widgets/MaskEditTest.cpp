#include "MaskEdit.h"
#include "TimeFittingCases.h"
#include "TimeMask.h"
#include "WidgetTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

// Catches the text losing its blanks or its ":" (the settings file and the
// alarm comparison read it), for set texts and for typed keys.
TEST(MaskEdit, TextKeepsTheColonAndTheBlanks)
{
    MaskEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("  :  "));
    EXPECT_EQ(edit.displayText(), QStringLiteral("__:__"));

    for (const char* text : {"07:30", "  :  ", "99:99", "23:5 "}) {
        edit.setText(QString::fromLatin1(text));
        EXPECT_EQ(edit.text(), QString::fromLatin1(text));
    }

    struct Typed {
        const char* keys;
        const char* text;
        bool complete;
    };
    for (const Typed& t : {Typed{"0730", "07:30", true}, Typed{" 730", " 7:30", true}, Typed{"7", "7 :  ", false},
             Typed{"12", "12:  ", false}, Typed{"1a2b3c4", "12:34", true}}) {
        edit.setText(QString());
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromLatin1(t.keys));
        EXPECT_EQ(edit.text(), QString::fromLatin1(t.text)) << t.keys;
        EXPECT_EQ(edit.hasAcceptableInput(), t.complete) << t.keys;
    }
}

// Catches the field and the clock's settings disagreeing on a hand-written
// alarm time: a clock whose window was never opened would ring (or save)
// otherwise than one whose window shows the time.
TEST(MaskEdit, HoldsWhatTheMaskRuleFits)
{
    MaskEdit edit;
    for (const TimeFittingCase& c : TimeFittingCases) {
        edit.setText(QString::fromUtf8(c.given));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.fitted)) << c.given;
        EXPECT_EQ(edit.text(), TimeMask::Fitted(QString::fromUtf8(c.given))) << c.given;
    }
}

namespace {

// A window with the time field and a second field to move the focus to.
struct TimeFieldWindow {
    QWidget window;
    MaskEdit* time = new MaskEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    TimeFieldWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(time);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        time->setFocus(Qt::OtherFocusReason);
    }
    void leave()
    {
        other->setFocus(Qt::TabFocusReason);
        // What the field left for after the focus change (its complaint) runs now.
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace

// Catches an incomplete time leaving its field silently (the alarm would
// never match), and a complaint about a field the user did not touch.
TEST(MaskEdit, LeavingAfterAChangeWithADigitMissingIsReportedAndKeepsTheFocus)
{
    MessageBoxCatcher boxes;
    {
        TimeFieldWindow w;
        w.leave();
        EXPECT_EQ(boxes.Boxes.size(), 0u) << "untouched empty field";
        EXPECT_TRUE(w.other->hasFocus());
    }
    {
        TimeFieldWindow w;
        w.time->setCursorPosition(0);
        QTest::keyClicks(w.time, QStringLiteral("730"));
        w.leave();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes.back().Text, MaskEdit::invalidInputMessage());
        EXPECT_EQ(boxes.Boxes.back().Icon, QMessageBox::Critical);
        EXPECT_TRUE(w.time->hasFocus());
        EXPECT_EQ(w.time->text(), QStringLiteral("73:0 "));

        // Escape abandons the change; then the field may be left.
        QTest::keyClick(w.time, Qt::Key_Escape);
        EXPECT_EQ(w.time->text(), QStringLiteral("  :  "));
        w.leave();
        EXPECT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_TRUE(w.other->hasFocus());
    }
    {
        TimeFieldWindow w;
        w.time->setCursorPosition(0);
        QTest::keyClicks(w.time, QStringLiteral(" 730"));
        EXPECT_EQ(w.time->text(), QStringLiteral(" 7:30"));
        w.leave();
        EXPECT_EQ(boxes.Boxes.size(), 1u) << "a complete time with a one-digit hour";
        EXPECT_TRUE(w.other->hasFocus());
        EXPECT_EQ(w.time->text(), QStringLiteral("07:30")) << "left with the hour's 0";
    }
    for (const char* outOfRange : {"2500", "1260"}) {
        TimeFieldWindow w;
        w.time->setCursorPosition(0);
        QTest::keyClicks(w.time, QString::fromLatin1(outOfRange));
        const size_t before = boxes.Boxes.size();
        w.leave();
        ASSERT_EQ(boxes.Boxes.size(), before + 1) << outOfRange;
        EXPECT_EQ(boxes.Boxes.back().Text, MaskEdit::invalidInputMessage());
        EXPECT_TRUE(w.time->hasFocus()) << outOfRange;
    }
}
