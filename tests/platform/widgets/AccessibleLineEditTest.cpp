#include "AccessibleLineEdit.h"
#include "AccessibleTextItems.h"
#include "MaskEdit.h"
#include "WidgetTestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <vector>

using AccessibleTextItems::Item;

// Found by argument-dependent lookup, for EXPECT_EQ and its messages.
namespace AccessibleTextItems {

void PrintTo(const Item& item, std::ostream* out)
{
    *out << '"' << item.text.toStdString() << "\" " << item.start << '-' << item.end;
}

bool operator==(const Item& a, const Item& b)
{
    return a.text == b.text && a.start == b.start && a.end == b.end;
}

} // namespace AccessibleTextItems

// The items a screen reader asks for: catches an answer that loops at the end
// of the text (it never returns), a word or character past either end, and a
// line that is not the whole text.
TEST(AccessibleTextItems, AtBeforeAndAfterEachOffset)
{
    const QString text = QStringLiteral("Позвонить маме");
    struct Case {
        const char* what;
        int offset;
        QAccessible::TextBoundaryType boundary;
        Item at, before, after;
    };
    const auto I = [](const char* piece, int start, int end) { return Item{QString::fromUtf8(piece), start, end}; };
    const std::vector<Case> cases = {
        {"the first word", 2, QAccessible::WordBoundary, I("Позвонить", 0, 9), I("", 0, 0), I(" ", 9, 10)},
        {"the blank between", 9, QAccessible::WordBoundary, I(" ", 9, 10), I("Позвонить", 0, 9), I("маме", 10, 14)},
        {"the last word's start", 10, QAccessible::WordBoundary, I("маме", 10, 14), I(" ", 9, 10), I("", 14, 14)},
        {"the end: the last word", 14, QAccessible::WordBoundary, I("маме", 10, 14), I(" ", 9, 10), I("", 14, 14)},
        {"the end: the sentence", 14, QAccessible::SentenceBoundary, I("Позвонить маме", 0, 14), I("", 0, 0),
         I("", 14, 14)},
        {"the end: no character", 14, QAccessible::CharBoundary, I("", 14, 14), I("е", 13, 14), I("", 14, 14)},
        {"a character", 3, QAccessible::CharBoundary, I("в", 3, 4), I("з", 2, 3), I("о", 4, 5)},
        {"the line, anywhere", 14, QAccessible::LineBoundary, I("Позвонить маме", 0, 14), I("", 0, 0), I("", 14, 14)},
        {"past the end", 15, QAccessible::WordBoundary, Item{}, Item{}, Item{}},
        {"before the start", -1, QAccessible::CharBoundary, Item{}, Item{}, Item{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AccessibleTextItems::At(text, c.offset, c.boundary), c.at);
        EXPECT_EQ(AccessibleTextItems::Before(text, c.offset, c.boundary), c.before);
        EXPECT_EQ(AccessibleTextItems::After(text, c.offset, c.boundary), c.after);
    }
    // A time field's words and an empty field.
    EXPECT_EQ(AccessibleTextItems::At(QStringLiteral("07:30"), 5, QAccessible::WordBoundary), I("30", 3, 5));
    EXPECT_EQ(AccessibleTextItems::At(QString(), 0, QAccessible::WordBoundary), I("", 0, 0));
    // A character outside the basic plane is one character of two units.
    EXPECT_EQ(AccessibleTextItems::At(QStringLiteral("a😀b"), 2, QAccessible::CharBoundary), I("😀", 1, 3));
}

// What Qt hands a screen reader for the program's line edits: catches Qt's
// own interface (which loops at the end of the text and gives empty
// attribute runs), a masked edit read without its blanks, and a spin box's
// edit taken from the spin box.
TEST(AccessibleLineEdit, AnswersForEveryLineEdit)
{
    QWidget window;
    auto* plain = new QLineEdit(QStringLiteral("Позвонить маме"), &window);
    auto* time = new MaskEdit(&window);
    time->setText(QStringLiteral(" 7:3 "));
    auto* spin = new QSpinBox(&window);
    window.show();

    QAccessibleInterface* plainAccessible = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(dynamic_cast<AccessibleLineEdit*>(plainAccessible), nullptr);
    QAccessibleTextInterface* text = plainAccessible->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(plainAccessible->editableTextInterface(), nullptr);
    int start = 0, end = 0;
    EXPECT_EQ(text->textAtOffset(14, QAccessible::WordBoundary, &start, &end), QStringLiteral("маме"));
    EXPECT_EQ(text->attributes(0, &start, &end), QString());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 14);
    EXPECT_TRUE(plainAccessible->state().editable);
    EXPECT_EQ(plainAccessible->role(), QAccessible::EditableText);

    plain->setFocus();
    plain->setCursorPosition(3);
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::CharBoundary, &start, &end), QStringLiteral("в")) << "at the caret";
    plainAccessible->editableTextInterface()->replaceText(0, 9, QStringLiteral("Написать"));
    EXPECT_EQ(plain->text(), QStringLiteral("Написать маме"));

    QAccessibleInterface* timeAccessible = QAccessible::queryAccessibleInterface(time);
    ASSERT_NE(dynamic_cast<AccessibleLineEdit*>(timeAccessible), nullptr);
    EXPECT_EQ(timeAccessible->textInterface()->characterCount(), 5);
    EXPECT_EQ(timeAccessible->textInterface()->text(0, 5), QStringLiteral(" 7:3 "));
    EXPECT_EQ(timeAccessible->text(QAccessible::Value), QStringLiteral(" 7:3 "));

    QLineEdit* spinEdit = spin->findChild<QLineEdit*>();
    ASSERT_NE(spinEdit, nullptr);
    EXPECT_EQ(dynamic_cast<AccessibleLineEdit*>(QAccessible::queryAccessibleInterface(spinEdit)), nullptr);
}
