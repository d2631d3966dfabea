#include "ComboDropDown.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

#include <memory>

// Catches a list that drops down all its items, in the styles that show it as
// a menu, however many the box is to show.
TEST(ComboDropDown, ShowsMaxVisibleItemsRows)
{
    for (const char* style : {"Fusion", "Windows"}) {
        SCOPED_TRACE(style);
        // A widget does not own the style it is given: the style outlives the box.
        const std::unique_ptr<QStyle> look(QStyleFactory::create(QString::fromLatin1(style)));
        QComboBox box;
        box.setStyle(look.get());
        for (int item = 0; item < 19; ++item)
            box.addItem(QStringLiteral("Слово %1").arg(item));
        box.setMaxVisibleItems(9);
        LimitDropDownToMaxVisibleItems(box);
        box.show();
        box.showPopup();
        QAbstractItemView* list = box.view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        const int row = list->sizeHintForRow(0);
        EXPECT_LE(list->viewport()->height(), 9 * row + 2) << "rows of " << row << " px";
        EXPECT_GE(list->viewport()->height(), 9 * row - 2) << "rows of " << row << " px";
        box.hidePopup();
    }
}
