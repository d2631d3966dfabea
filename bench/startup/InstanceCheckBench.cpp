// What the single-instance check costs a start: each run is a fresh process
// that times its first SingleInstance::start(), the whole check of a clock
// that finds none running (the bus library loaded, the connection made, the
// name claimed, the lock taken and the socket listening). Measured with the
// session bus and, in the same run, without one (lock and socket only).
// The process has no window and nothing else on the bus, so it also pays for
// loading the bus library, which the program shares with Qt's own users of
// the bus: an upper bound. Run it under scripts/with-services.sh, which gives
// a session bus.
//   instance_check_bench [RUNS]     (default 30 of each)
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString ChildOption = QStringLiteral("--one-check");

int OneCheck(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QElapsedTimer elapsed;
    elapsed.start();
    SingleInstance instance(QStringLiteral("org.example.HoraliaBench"), application.arguments().at(2),
                            QStringLiteral("bench"));
    const SingleInstance::Role role = instance.start(InstanceCommand::Show);
    const qint64 ns = elapsed.nsecsElapsed();
    std::printf("%lld %d\n", static_cast<long long>(ns), role == SingleInstance::Role::Clock ? 1 : 0);
    return 0;
}

// Milliseconds of each run's check; empty when a run did not become the clock.
std::vector<double> Measure(const QString& self, const QProcessEnvironment& environment, int runs)
{
    QTemporaryDir folder;
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(self, {ChildOption, folder.path()});
        child.waitForFinished(10000);
        const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
        if (fields.size() != 2 || fields[1].trimmed() != QLatin1String("1"))
            return {};
        ms.push_back(fields[0].toDouble() / 1e6);
    }
    return ms;
}

void Report(const char* label, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%-26s a run did not become the clock\n", label);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-26s median %6.2f ms   min %6.2f ms   max %6.2f ms   (%zu starts)\n", label, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == ChildOption)
        return OneCheck(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const QString self = QString::fromLocal8Bit(argv[0]);
    QProcessEnvironment withBus = QProcessEnvironment::systemEnvironment();
    if (!withBus.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))) {
        std::fprintf(stderr, "needs a session bus: run under scripts/with-services.sh\n");
        return 1;
    }
    // An address no bus answers at: with none, the bus library would look in
    // the runtime folder and start a bus for the display (dbus-x11).
    QProcessEnvironment withoutBus = withBus;
    const QTemporaryDir runtime;
    withoutBus.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    withoutBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                      QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("no-bus")));

    std::printf("The single-instance check of a start that finds no clock running:\n");
    Report("with the session bus", Measure(self, withBus, runs));
    Report("without a session bus", Measure(self, withoutBus, runs));
    return 0;
}
