#include "Application.h"
#include "CommandLine.h"
#include "Exception.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "TerminationRequests.h"
#include "TfrmMain.h"

#include <cstdio>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A command for the clock, carried out as the window's own commands are.
void Perform(InstanceCommand command)
{
    if (!frmMain)  // a failed start is showing its error
        return;
    Application::runHandler([command] {
        switch (command) {
        case InstanceCommand::Show:
            frmMain->mnuActivateClick();
            break;
        case InstanceCommand::Say:
            frmMain->btnSayClick();
            break;
        case InstanceCommand::Quit:
            frmMain->mnuExitClick();
            break;
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Before the application object: help and errors need no display.
    const CommandLine commandLine(Arguments(argc, argv));
    if (commandLine.EndsAtOnce()) {
        std::fputs(commandLine.Output().toLocal8Bit().constData(), commandLine.ExitStatus() == 0 ? stdout : stderr);
        return commandLine.ExitStatus();
    }

    Application application(argc, argv);
    QtTranslations::Install(application);
    // The window hides into the tray; only an exit command ends the program.
    application.setQuitOnLastWindowClosed(false);

    SingleInstance instance(QStringLiteral(HORALIA_APPSTREAM_ID), LocalInstance::runtimeFolder(),
                            LocalInstance::sessionName());
    switch (instance.start(commandLine.Command().value_or(InstanceCommand::Show))) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Unanswered:
        std::fputs("horalia: a clock is running but does not answer\n", stderr);
        return 1;
    case SingleInstance::Role::Clock:
        break;
    }
    if (commandLine.Command() == InstanceCommand::Quit)
        return 0;  // no clock was running
    QObject::connect(&instance, &SingleInstance::received, &Perform);

    try {
        frmMain = new TfrmMain;
        const TerminationRequests termination([] { frmMain->mnuExitClick(); });
        if (commandLine.Command())
            Perform(*commandLine.Command());
        application.exec();
    } catch (const Exception& error) {
        Application::showException(error.message());
    }
    delete frmMain;
    return 0;
}
