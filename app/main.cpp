#include "Application.h"
#include "Clock.h"
#include "CommandLine.h"
#include "DesktopDoNotDisturb.h"
#include "DisplayLossGuard.h"
#include "PulseSoundService.h"
#include "QtTranslations.h"
#include "SingleInstance.h"
#include "TerminationRequests.h"
#include "ClockShell.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThreadPool>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The lock and the socket lie in the user's runtime folder, one per display;
// a command alone may go to a clock on any display.
std::unique_ptr<SingleInstance> NewSingleInstance(bool commandAlone)
{
    const QString folder = LocalInstance::runtimeFolder();
    return std::make_unique<SingleInstance>(QStringLiteral(HORALIA_APPSTREAM_ID), folder,
                                            commandAlone ? LocalInstance::sessionNameIn(folder)
                                                         : LocalInstance::sessionName());
}

// The status the start ends with when another clock had the say; nullopt
// for none.
std::optional<int> EndOfStart(SingleInstance::Role role)
{
    switch (role) {
    case SingleInstance::Role::HandedOver: return 0;
    case SingleInstance::Role::Unanswered:
        std::fputs("horalia: a clock is running but does not answer\n", stderr);
        return 1;
    case SingleInstance::Role::Refused:
        std::fputs("horalia: the program that holds the clock's name on the session bus refuses its commands\n",
                   stderr);
        return 1;
    case SingleInstance::Role::Clock:
    case SingleInstance::Role::NoClock: break;
    }
    return std::nullopt;
}

// The clock and its shell while they run; null before and after.
Clock* TheClock = nullptr;
ClockShell* TheShell = nullptr;

// A command for the clock, carried out as the tray's and the window's own are.
void Perform(InstanceCommand command)
{
    if (!TheShell) // a failed start is showing its error
        return;
    Application::runHandler([command] { TheClock->Perform(command); });
}

// The display has gone: the sound stops, and the settings are written with
// nobody there to answer a dialog.
void LastWordsWithoutADisplay()
{
    Application::setDialogsAllowed(false);
    CurrentSoundService().purge();
    if (!TheShell)
        return;
    try {
        TheClock->SaveSettings();
    } catch (const std::exception&) {
        Application::showCurrentException();
    }
}

// Without a lock or a bus name nothing keeps a second clock from starting.
void WarnOfNoSingleInstance()
{
    std::fputs("horalia: no private folder for the lock (XDG_RUNTIME_DIR unset, and the cache folder is not"
               " this user's alone) and no session bus: a second clock could start beside this one\n",
               stderr);
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Horalia"),
                        QStringLiteral("Не найдено личной папки для отметки о запущенных часах, и нет сеансовой "
                                       "шины: вторые часы могут запуститься рядом с этими."),
                        QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace

int main(int argc, char** argv)
{
    // The threads (bus, display, sound, the player's) are idle nearly always:
    // one heap for all of them costs no waiting, where an arena per thread
    // keeps its pages for the program's life.
    mallopt(M_ARENA_MAX, 1);
    // Before the application object: help and errors need no display.
    const CommandLine commandLine(Arguments(argc, argv));
    if (commandLine.EndsAtOnce()) {
        std::fputs(commandLine.Output().toLocal8Bit().constData(), commandLine.ExitStatus() == 0 ? stdout : stderr);
        return commandLine.ExitStatus();
    }
    const InstanceCommand command = commandLine.Command().value_or(InstanceCommand::Show);

    // A command for a running clock needs no display either.
    {
        QCoreApplication probe(argc, argv);
        const auto instance = NewSingleInstance(true);
        if (const std::optional<int> status = EndOfStart(instance->handOver(command)))
            return *status;
    }
    if (commandLine.Command() == InstanceCommand::Quit)
        return 0; // no clock was running
    if (!Application::displayAvailable()) {
        std::fputs(
            "horalia: no clock is running, and there is no display to show one on (DISPLAY or WAYLAND_DISPLAY)\n",
            stderr);
        return 1;
    }

    Application application(argc, argv);
    // Qt's painting splits larger fills over this pool: drawing the icon at
    // start-up would otherwise leave several threads, each with its stack.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QtTranslations::Install(application);
    // The window hides into the tray; only an exit command ends the program.
    application.setQuitOnLastWindowClosed(false);

    // Again, now as the clock: another may have started meanwhile.
    const auto instance = NewSingleInstance(false);
    if (const std::optional<int> status = EndOfStart(instance->start(command)))
        return *status;
    QObject::connect(instance.get(), &SingleInstance::received, &Perform);

    // Ended after the clock, which stops the player that plays through it.
    PulseSoundService sound;
    SetSoundService(&sound);
    // The desktop's "do not disturb", followed before the clock that listens to it.
    DesktopDoNotDisturb doNotDisturb;
    SetDoNotDisturb(&doNotDisturb);
    // The shell shows the clock: made after it, gone before it.
    std::unique_ptr<Clock> clock;
    std::unique_ptr<ClockShell> shell;
    try {
        clock = std::make_unique<Clock>();
        TheClock = clock.get();
        shell = std::make_unique<ClockShell>(*clock);
        shell->Start();
        TheShell = shell.get();
        const TerminationRequests termination([] { TheShell->Exit(); });
        const DisplayLossGuard displayLoss(&LastWordsWithoutADisplay);
        if (!instance->isExclusive())
            WarnOfNoSingleInstance();
        if (commandLine.Command())
            Perform(*commandLine.Command());
        application.exec();
    } catch (const std::exception&) {
        Application::showCurrentException();
    }
    TheShell = nullptr;
    shell.reset();
    TheClock = nullptr;
    clock.reset();
    SetDoNotDisturb(nullptr);
    SetSoundService(nullptr);
    return 0;
}
