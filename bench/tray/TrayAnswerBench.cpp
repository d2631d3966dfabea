// How fast the clock answers a command (`--say`, and a plain start that
// shows the window) while it sits in a status-notifier tray, with the
// tray's watcher answering (the baseline) and with it stopped (SIGSTOP: a
// panel that hangs), in the same run. Each command is a second start of the
// program, timed from its start to its end: the clock has taken it then.
// A private session bus and the watcher stub; the offscreen platform.
//   tray_answer_bench [RUNS]     (default 20 of each)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double median = 0;
    double p90 = 0;
    double max = 0;
    int failed = 0;
};

Figures Summary(std::vector<double> ms, int failed)
{
    Figures figures;
    figures.failed = failed;
    if (ms.empty())
        return figures;
    std::sort(ms.begin(), ms.end());
    figures.median = ms[ms.size() / 2];
    figures.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    figures.max = ms.back();
    return figures;
}

Figures TimeCommands(const QString& program, const QProcessEnvironment& environment, const QStringList& arguments,
                     int runs)
{
    std::vector<double> ms;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess command;
        command.setProcessEnvironment(environment);
        QElapsedTimer elapsed;
        elapsed.start();
        command.start(program, arguments);
        const bool finished = command.waitForFinished(60000);
        const double took = double(elapsed.nsecsElapsed()) / 1e6;
        if (!finished || command.exitCode() != 0)
            ++failed;
        else
            ms.push_back(took);
        QThread::msleep(100);
    }
    return Summary(ms, failed);
}

void Print(const char* what, const Figures& figures)
{
    std::printf("%-44s median %7.1f ms  p90 %7.1f ms  max %7.1f ms  failed %d\n", what, figures.median, figures.p90,
                figures.max, figures.failed);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("horalia"));
    QFile::copy(QStringLiteral(HORALIA_RUNTIME_DIR "/horalia"), program);
    QFile::setPermissions(program, QFile::permissions(QStringLiteral(HORALIA_RUNTIME_DIR "/horalia")));
    QFile ini(folder.filePath(QStringLiteral("horalia.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[settings]\r\nstate=0\r\n");
    ini.close();

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "no dbus-daemon\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // No sound server: the command is what is timed, not the words.
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));

    QProcess watcher;
    watcher.setProcessEnvironment(environment);
    watcher.start(QStringLiteral(STATUS_NOTIFIER_WATCHER_PATH), {});
    watcher.waitForReadyRead(5000);
    QProcess clock;
    clock.setProcessEnvironment(environment);
    clock.start(program, {});
    clock.waitForStarted();
    for (int i = 0; i < 100 && !watcher.readAllStandardOutput().contains("registered"); ++i)
        watcher.waitForReadyRead(100);
    QThread::msleep(500);

    std::printf("%d commands each, the clock in the watcher stub's tray\n", runs);
    Print("--say, watcher answering (baseline)", TimeCommands(program, environment, {"--say"}, runs));
    Print("show, watcher answering (baseline)", TimeCommands(program, environment, {}, runs));
    ::kill(pid_t(watcher.processId()), SIGSTOP);
    Print("--say, watcher stopped", TimeCommands(program, environment, {"--say"}, runs));
    Print("show, watcher stopped", TimeCommands(program, environment, {}, runs));
    ::kill(pid_t(watcher.processId()), SIGCONT);

    clock.kill();
    clock.waitForFinished();
    watcher.kill();
    watcher.waitForFinished();
    bus.kill();
    bus.waitForFinished();
    return 0;
}
