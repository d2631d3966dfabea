// The program without its single-instance check (and its command line), as
// it started before it had them: the start-up benchmark's "before", to show
// what the check adds to a start. Otherwise the program's own entry.
#include "Application.h"
#include "Clock.h"
#include "ClockShell.h"
#include "TerminationRequests.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    Clock clock;
    ClockShell shell(clock);
    shell.Start();
    const TerminationRequests termination([&shell] { shell.Exit(); });
    application.exec();
    return 0;
}
