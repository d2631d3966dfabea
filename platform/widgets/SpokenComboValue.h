#pragma once

class QComboBox;

// Keeps the box's accessible description equal to its current item, and
// tells screen readers each time it changes. A screen reader names a combo
// box by its label; Qt 6.4 gives the box neither a selection nor a text it
// would read the chosen item from, but Orca speaks the description when the
// box gets the focus and when it changes.
void SpeakCurrentItem(QComboBox& box);
