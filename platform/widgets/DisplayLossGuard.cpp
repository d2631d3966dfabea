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
std::atomic<bool> Ending{false};
QtMessageHandler PreviousHandler = nullptr;

void SayLastWords()
{
    if (!LastWords)
        return;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        try {
            (*LastWords)();
        } catch (...) {
        }
        return;
    }
    // Widgets are only touched on their own thread; one that is stuck on
    // the lost display as well does not hold the end for long.
    QSemaphore said;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&said] {
        try {
            (*LastWords)();
        } catch (...) {
        }
        said.release();
    }, Qt::QueuedConnection);
    said.tryAcquire(1, 1200);
}

[[noreturn]] void EndNow()
{
    if (!Ending.exchange(true))
        SayLastWords();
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
