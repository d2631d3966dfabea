/*
 * Catches the two ways Qt ends a program whose display is gone: an atexit handler for exit(), and
 * a message handler that recognises the warning printed beforehand. Both lead to EndNow(), which
 * gets the last words said on the UI thread and leaves through _exit(). They act only while
 * LastWords is set, that is, while a guard lives, so an ordinary exit after its destruction runs
 * as usual.
 */
#include "DisplayLossGuard.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::function<void()>* LastWords = nullptr;
std::atomic<bool> Said{false};
QtMessageHandler PreviousHandler = nullptr;

void SayLastWordsOnce()
{
    // exchange() returns the old value, so only the first caller goes on, even when two arrive
    // together.
    if (Said.exchange(true))
        return;
    try {
        (*LastWords)();
    } catch (...) {
    }
}

// Qt may see the loss on its own thread and on the UI thread at once: the
// UI thread says the last words, whichever comes first, and only it touches
// the widgets; the other waits for them a little.
[[noreturn]] void EndNow()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        SayLastWordsOnce();
    } else if (application) {
        static QSemaphore said;
        QMetaObject::invokeMethod(
            application,
            [] {
                SayLastWordsOnce();
                said.release();
            },
            Qt::QueuedConnection);
        // Waits at most 1.2 seconds: a UI thread that is blocked must not keep the process alive.
        said.tryAcquire(1, 1200);
    }
    // _exit() does not flush the stdio buffers, so it is done here.
    std::fflush(nullptr);
    ::_exit(DisplayLossGuard::ExitStatus);
}

void AtExit()
{
    if (LastWords)
        EndNow();
}

bool IsDisplayLoss(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"))
           || message.startsWith(QLatin1String("The Wayland connection broke"))
           || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Passed on first, because EndNow() does not return and the message would be lost.
    if (PreviousHandler)
        PreviousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    if (LastWords && type != QtDebugMsg && type != QtInfoMsg && IsDisplayLoss(message))
        EndNow();
}

} // namespace

DisplayLossGuard::DisplayLossGuard(std::function<void()> lastWords)
{
    Q_ASSERT(!LastWords);
    LastWords = new std::function<void()>(std::move(lastWords));
    // An atexit handler cannot be taken back, so it is registered once for all guards and tests
    // LastWords itself.
    static const bool registered = std::atexit(&AtExit) == 0;
    (void)registered;
    PreviousHandler = qInstallMessageHandler(&OnMessage);
}

DisplayLossGuard::~DisplayLossGuard()
{
    qInstallMessageHandler(PreviousHandler);
    delete LastWords;
    LastWords = nullptr;
}
