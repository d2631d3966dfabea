#include "Application.h"
#include "Clock.h"
#include "CommandLine.h"
#include "DesktopDoNotDisturb.h"
#include "DisplayLossGuard.h"
#include "ExitDeadline.h"
#include "LanguageList.h"
#include "PulseSoundService.h"
#include "QtTranslations.h"
#include "SessionBusProbe.h"
#include "SingleInstance.h"
#include "TerminationRequests.h"
#include "ClockShell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// What a command or a later start waits, at most, for the clock it finds.
constexpr int CommandPatienceMs = 5000;
// What the bus may take to answer before the program goes on without it.
constexpr int BusPatienceMs = 1000;
// What the end may take once the event loop is left: the settings are
// saved and the sound stopped by then. Longer where a sanitizer checks the
// whole heap at the end.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int TeardownMs = 5000;
#else
constexpr int TeardownMs = 500;
#endif

std::chrono::milliseconds Left(const QDeadlineTimer& deadline)
{
    return std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
}

// The status the start ends with when another clock had the say; nullopt
// for none.
std::optional<int> EndOfStart(SingleInstance::Role role)
{
    switch (role) {
    case SingleInstance::Role::HandedOver: return 0;
    case SingleInstance::Role::Unanswered:
        std::fprintf(stderr, "horalia: a clock is running but has not answered for %d s; giving up\n",
                     CommandPatienceMs / 1000);
        return 1;
    case SingleInstance::Role::Refused:
        std::fputs("horalia: the program that holds the clock's name on the session bus refuses its commands\n",
                   stderr);
        return 1;
    case SingleInstance::Role::Unreachable:
        std::fputs("horalia: a clock is running, but without the session bus and without a socket (its path is too"
                   " long) nothing can reach it\n",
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

// The end asked for from outside: a signal, the session, a command. Nobody
// may be there to answer a dialog: a save that fails is told on the standard
// error, and the program ends all the same, within the deadline.
void EndFromOutside()
{
    ExitDeadline::Arm(TerminationRequests::DeadlineMs, 0);
    Application::setDialogsAllowed(false);
    if (TheShell)
        TheShell->Exit();
}

// A command for the clock, carried out as the tray's and the window's own are.
void Perform(InstanceCommand command)
{
    if (!TheShell) // a failed start is showing its error
        return;
    Application::runHandler([command] {
        if (command == InstanceCommand::Quit)
            EndFromOutside();
        else
            TheClock->Perform(command);
    });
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

void Warn(const char* diagnostic, const QString& text)
{
    std::fputs(diagnostic, stderr);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Horalia"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// Without a lock or a bus name nothing keeps a second clock from starting;
// without a bus name or a socket, no command reaches this one.
void WarnOfSingleInstanceGaps(const SingleInstance& instance)
{
    if (!instance.isExclusive())
        Warn("horalia: no private folder for the lock (XDG_RUNTIME_DIR unset, and the cache folder is not"
             " this user's alone) and no session bus: a second clock could start beside this one\n",
             QStringLiteral("Не найдено личной папки для отметки о запущенных часах, и нет сеансовой "
                            "шины: вторые часы могут запуститься рядом с этими."));
    else if (!instance.isReachable())
        Warn("horalia: no session bus, and no socket for commands (its path in the runtime folder is too long):"
             " horalia --say, --show, --quit and a second start cannot reach this clock\n",
             QStringLiteral("Нет сеансовой шины, и не удалось создать сокет для команд: команды horalia --say, "
                            "--show, --quit и повторный запуск не дойдут до этих часов."));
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
    ExitDeadline::Install();
    // Qt reads the list more than once, each time in quadratic time.
    LanguageList::BoundLanguageVariable();
    if (!SessionBusProbe::KeepTheSessionBusIfItAnswers(BusPatienceMs))
        std::fprintf(stderr, "horalia: the session bus does not answer within %d s; going on without it\n",
                     BusPatienceMs / 1000);

    // A command for a running clock needs no display either.
    const QDeadlineTimer patience(CommandPatienceMs);
    {
        QCoreApplication probe(argc, argv);
        const auto instance = NewSingleInstance(true);
        if (const std::optional<int> status = EndOfStart(instance->handOver(command, Left(patience))))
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
    auto instance = NewSingleInstance(false);
    if (const std::optional<int> status =
            EndOfStart(instance->start(command, std::max(Left(patience), std::chrono::milliseconds(1000)))))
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
    int status = 0;
    try {
        clock = std::make_unique<Clock>();
        TheClock = clock.get();
        shell = std::make_unique<ClockShell>(*clock);
        shell->Start();
        TheShell = shell.get();
    } catch (const std::exception&) {
        // A later start must not hand its command to a clock that has not
        // started: it tries for itself, and is told the same.
        instance.reset();
        Application::showCurrentException();
        status = 1;
    }
    if (TheShell) {
        try {
            const TerminationRequests termination(&EndFromOutside);
            const DisplayLossGuard displayLoss(&LastWordsWithoutADisplay);
            WarnOfSingleInstanceGaps(*instance);
            if (commandLine.Command())
                Perform(*commandLine.Command());
            status = application.exec();
        } catch (const std::exception&) {
            Application::showCurrentException();
        }
        // The settings are saved and the sound stopped: what is left is only
        // letting go, which a display or a bus that no longer answers must not hold.
        ExitDeadline::Arm(TeardownMs, status);
    }
    TheShell = nullptr;
    shell.reset();
    TheClock = nullptr;
    clock.reset();
    SetDoNotDisturb(nullptr);
    SetSoundService(nullptr);
    return status;
}
