#pragma once

#include <QString>

// A session bus address that no bus answers at, for a program that must run
// with no session bus: removing the address instead would let the bus
// library start a bus for the display (dbus-x11), which every later program
// of the same user on that display joins.
QString NoSessionBus(const QString& folder);
