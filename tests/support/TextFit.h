#pragma once

#include <QStringList>

class QWidget;

// The texts under top (top included) that do not fit where they are shown,
// one line each naming the widget, the text and the room it needs and has:
// captions of labels, buttons and check boxes (none wrapped onto lines the
// widget has no room for), tab captions, a time field's text, and each item
// of a combo box as the closed box shows it. The dropped-down list is wider
// than the box's text field (and widens itself to its items), so an item
// that fits the closed box fits the list too.
// Texts that the user types or picks (file names, descriptions) are not
// looked at.
QStringList ClippedTexts(QWidget& top);
