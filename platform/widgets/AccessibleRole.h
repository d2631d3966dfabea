#pragma once

#include <QAccessible>

class QWidget;

// Gives a widget the role a screen reader announces it by, where Qt's own
// would mislead: a top-level QWidget is a "filler" to Orca, neither a frame
// nor a dialog, and a popup would not be read out as an alert. Call it before
// anything asks for the widget's accessible interface (before setupUi):
// Qt keeps the first one it made.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);
