// The program without its single-instance check (and its command line), as
// it started before it had them: the start-up benchmark's "before", to show
// what the check adds to a start. Otherwise the program's own entry.
#include "Application.h"
#include "Clock.h"
#include "TerminationRequests.h"
#include "TfrmMain.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    Clock clock;
    {
        TfrmMain window(clock);
        frmMain = &window;
        const TerminationRequests termination([] { frmMain->mnuExitClick(); });
        application.exec();
    }
    return 0;
}
