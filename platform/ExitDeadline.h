#pragma once

// The longest the end of the program may take once it is under way: asked
// for from outside (a signal, the end of the session, a command) or past its
// event loop. Whatever holds it then (a display or a session bus that no
// longer answers, a dialog that nobody is there to answer), the process ends
// at the deadline, saying so on the standard error.
namespace ExitDeadline {

// Starts the thread that watches; until then Arm does nothing. Once per process.
void Install();

// The process ends with status at most msecs from now; an earlier deadline
// already set stays. Safe in a signal handler.
void Arm(int msecs, int status);

} // namespace ExitDeadline
