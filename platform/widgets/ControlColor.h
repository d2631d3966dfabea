#pragma once

#include <QPalette>

class QWidget;

// Gives an edit control the background of a system colour, in every state
// (a disabled field keeps it too): QPalette::Base stands for the window
// colour clWindow, QPalette::Button for the button face clBtnFace.
void SetControlColor(QWidget& control, QPalette::ColorRole systemColor);

// Enables or disables an edit control with the background that goes with it:
// the window colour when enabled, the button face when disabled. A field made
// of several widgets passes the colour on to its edit box.
void SetControlEnabled(QWidget& control, bool enabled);
