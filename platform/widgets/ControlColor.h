#pragma once

#include <QPalette>

class QWidget;

// Gives an edit control the background of a system colour, in every state
// (a disabled field keeps it too): QPalette::Base stands for the window
// colour clWindow, QPalette::Button for the button face clBtnFace.
void SetControlColor(QWidget& control, QPalette::ColorRole systemColor);
