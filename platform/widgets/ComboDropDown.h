#pragma once

class QComboBox;

// Has the box's list drop down with at most its maxVisibleItems rows, and a
// scroll bar for the rest. Styles that show the list as a menu (Fusion, the
// desktops' own) otherwise drop every item down to the screen's edge.
void LimitDropDownToMaxVisibleItems(QComboBox& box);
