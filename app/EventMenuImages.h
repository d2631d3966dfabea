#pragma once

#include <QIcon>

// The 16 x 16 pictures of the reminder list's menu, drawn rather than stored.
QIcon BlankPageImage();   // Add
QIcon PlayImage();        // Play: a green triangle
QIcon CrossImage();       // Delete: a black cross
