#pragma once

#include <QString>

// Whether the session bus answers at all. A bus that has stopped (SIGSTOP,
// a daemon that hangs) still takes connections into its queue, and every
// call of libdbus and Qt on it then waits for 25 s, the start's first one
// (its Hello) in the window thread: so the bus is asked first, here, by the
// first line of its handshake, with a deadline.
namespace SessionBusProbe {

// The address of no bus, which libdbus refuses at once.
extern const char* const NoBus;

// False when a bus listens at address but does not answer within timeoutMs.
// True when it answers, when nothing listens there (libdbus fails at once
// then), and for a transport other than a local socket (left to libdbus).
bool Answers(const QString& address, int timeoutMs);

// Asks the bus of $DBUS_SESSION_BUS_ADDRESS; one that does not answer is
// replaced by NoBus for this process, so that everything in it goes on as
// without a bus. False then. Without an address, the runtime folder's bus is
// the one, or none: a bus launched for the display is never asked for.
bool KeepTheSessionBusIfItAnswers(int timeoutMs);

} // namespace SessionBusProbe
