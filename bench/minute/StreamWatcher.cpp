/*
 * Runs "pactl subscribe" as a child process and turns its output into a list of opened streams.
 * Start connects the child to a pipe and starts a thread that reads it; for each new sink input
 * the thread looks up the sink's name and appends an entry under a lock. FirstOpenedBetween
 * searches that list under the same lock. Stop ends the child, which in turn ends the thread.
 */
#include "StreamWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <cmath>

extern char** environ;

namespace {

double WallClockMsec()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

QString RunPactl(const QStringList& args)
{
    // Blocks for up to 5 s. If pactl cannot be started the result is empty, which SinkOfInput sees
    // as no matching row.
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

StreamWatcher::~StreamWatcher()
{
    Stop();
}

bool StreamWatcher::Start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // It says goodbye on stderr when stopped.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char pactl[] = "pactl";
    char subscribe[] = "subscribe";
    char* argv[] = {pactl, subscribe, nullptr};
    const int failed = posix_spawnp(&FPid, "pactl", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or fgets in Run would see no end of file once the
    // child is gone and Stop would hang in join.
    close(fds[1]);
    if (failed) {
        close(fds[0]);
        return false;
    }
    FEvents = fdopen(fds[0], "r");
    FThread = std::thread([this] { Run(); });
    return true;
}

void StreamWatcher::Stop()
{
    if (!FThread.joinable())
        return;
    // The child's death closes the pipe and lets Run return. FEvents is closed last because the
    // thread reads it until the join.
    kill(FPid, SIGTERM);
    FThread.join();
    waitpid(FPid, nullptr, 0);
    fclose(FEvents);
}

void StreamWatcher::Run()
{
    static const QRegularExpression newInput(QStringLiteral("^Event 'new' on sink-input #(\\d+)"));
    char line[256];
    while (fgets(line, sizeof line, FEvents)) {
        // Taken before SinkOfInput, whose two pactl runs would otherwise be added to the time.
        const double when = WallClockMsec();
        const QRegularExpressionMatch match = newInput.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const QString sink = SinkOfInput(match.captured(1));
        std::lock_guard<std::mutex> lock(FLock);
        FOpened.push_back({when, sink});
    }
}

QString StreamWatcher::SinkOfInput(const QString& input) const
{
    // Two steps, number to index to name: for input 57 a row "57, 1, ..." gives sink index 1, and
    // the sinks row starting with 1 gives the name.
    QString sinkIndex;
    for (const QString& row : RunPactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}).split(QLatin1Char('\n'))) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() > 1 && fields[0] == input)
            sinkIndex = fields[1];
    }
    for (const QString& row : RunPactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).split(QLatin1Char('\n'))) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() > 1 && fields[0] == sinkIndex)
            return fields[1];
    }
    return QString();
}

double StreamWatcher::FirstOpenedBetween(const QString& sink, double fromMsec, double toMsec) const
{
    std::lock_guard<std::mutex> lock(FLock);
    for (const Opened& opened : FOpened)
        if (opened.sink == sink && opened.msec >= fromMsec && opened.msec <= toMsec)
            return opened.msec;
    // NaN equals nothing, itself included, so callers have to test with isnan.
    return std::nan("");
}
