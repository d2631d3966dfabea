#include "ComboDropDown.h"

#include <QComboBox>

void LimitDropDownToMaxVisibleItems(QComboBox& box)
{
    // Qt's documented way to have such a style honour maxVisibleItems.
    box.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}
