#include "TerminationRequests.h"

#include "ExitDeadline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t SignalPipe = -1;

void WriteSignal(int signal)
{
    const int savedErrno = errno;
    // Here, not on the window thread: one held by a display that no longer
    // answers would never read the pipe.
    ExitDeadline::Arm(TerminationRequests::DeadlineMs, 0);
    const char number = static_cast<char>(signal);
    // A full pipe already holds a request: nothing is lost.
    [[maybe_unused]] const ssize_t written = write(SignalPipe, &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationRequests::TerminationRequests(std::function<void()> exitCommand)
    : FExitCommand(std::move(exitCommand))
{
    Q_ASSERT(SignalPipe == -1);
    QCoreApplication::instance()->installEventFilter(this);
    // Without the pipe the signals keep their default: the program still ends.
    if (pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    SignalPipe = FPipe[1];
    FNotifier = new QSocketNotifier(FPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TerminationRequests::readSignals);
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &FPreviousTerm);
    sigaction(SIGHUP, &action, &FPreviousHup);
}

TerminationRequests::~TerminationRequests()
{
    if (FNotifier) {
        sigaction(SIGTERM, &FPreviousTerm, nullptr);
        sigaction(SIGHUP, &FPreviousHup, nullptr);
        SignalPipe = -1;
        close(FPipe[0]);
        close(FPipe[1]);
    }
}

void TerminationRequests::readSignals()
{
    char numbers[16];
    bool received = false;
    while (read(FPipe[0], numbers, sizeof numbers) > 0)
        received = true;
    // Several signals before the loop came round are one request.
    if (received)
        FExitCommand();
}

bool TerminationRequests::eventFilter(QObject* watched, QEvent* event)
{
    // The session manager ends the session with a quit, which would end the
    // program without the exit command: with the window hidden it does not
    // even ask the window to close.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        ExitDeadline::Arm(DeadlineMs, 0);
        FExitCommand();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
