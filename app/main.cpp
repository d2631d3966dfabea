#include "Application.h"
#include "Exception.h"
#include "TerminationRequests.h"
#include "TfrmMain.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    // The window hides into the tray; only an exit command ends the program.
    application.setQuitOnLastWindowClosed(false);
    try {
        frmMain = new TfrmMain;
        const TerminationRequests termination([] { frmMain->mnuExitClick(); });
        application.exec();
    } catch (const Exception& error) {
        Application::showException(error.message());
    }
    delete frmMain;
    return 0;
}
