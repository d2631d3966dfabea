// A window placed once stays where it is however often it is hidden and
// shown again, minimised and restored, or minimised and hidden at once into
// a tray and restored, on each window manager that can run here: its own X
// server and session bus for each, the window placed and brought back as the
// clock does its own (window_cycles).
#include "WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct WindowManager {
    const char* name;
    QStringList command;
};

// Writes the window manager's name for the test's name.
void PrintTo(const WindowManager& manager, std::ostream* out)
{
    *out << manager.name;
}

class WindowPlacementTest : public testing::TestWithParam<WindowManager> {
protected:
    void TearDown() override
    {
        for (auto it = FProcesses.rbegin(); it != FProcesses.rend(); ++it) {
            (*it)->kill();
            (*it)->waitForFinished();
        }
    }

    QProcess& Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        FProcesses.push_back(std::make_unique<QProcess>());
        QProcess& process = *FProcesses.back();
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
        return process;
    }

    // Its own X server, session bus and runtime folder; the window manager
    // started on them and in charge of the screen.
    QProcessEnvironment Desktop(const QStringList& windowManager)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QProcess& bus =
            Start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"}, environment);
        EXPECT_TRUE(bus.waitForReadyRead(5000));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());
        QProcess& server = Start(QStringLiteral("Xvfb"),
                                 {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, environment);
        EXPECT_TRUE(server.waitForReadyRead(10000));
        environment.insert(QStringLiteral("DISPLAY"),
                           QLatin1Char(':') + QString::fromUtf8(server.readLine()).trimmed());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The window manager with the system's own configuration, which the
        // tests' empty configuration folders would take away (openbox then
        // never maps a window).
        QProcessEnvironment managerEnvironment = environment;
        managerEnvironment.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        managerEnvironment.remove(QStringLiteral("XDG_DATA_HOME"));
        Start(windowManager.first(), windowManager.mid(1), managerEnvironment);
        QString probe;
        if (!ManagesWindows(environment, probe))
            ADD_FAILURE() << windowManager.first().toStdString()
                          << " did not take charge of a window: " << probe.toStdString();
        return environment;
    }

    // The window manager has taken charge of a window of its own (a probe),
    // not merely announced itself: openbox announces itself early in its
    // start and keeps a window mapped before the start ends in its queue,
    // unshown, until the next event reaches it. Each look therefore also
    // changes a property of the root window, an event for it. A probe that
    // ends by itself, or has no window managed after a few seconds (an
    // xmessage on a busy machine sometimes never makes its window), is
    // started again. What the last look found goes into seen.
    bool ManagesWindows(const QProcessEnvironment& environment, QString& seen)
    {
        auto run = [&](const QStringList& arguments) {
            QProcess tool;
            tool.setProcessEnvironment(environment);
            tool.start(arguments.first(), arguments.mid(1));
            tool.waitForFinished();
            return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        };
        QProcess probe;
        probe.setProcessEnvironment(environment);
        QElapsedTimer probing;
        auto startProbe = [&] {
            probe.start(QStringLiteral("xmessage"), {"-title", "window-manager-probe", "probe"});
            probing.start();
        };
        startProbe();
        const bool managed = WaitUntil(
            [&] {
                if (probe.state() == QProcess::NotRunning || probing.elapsed() > 3000) {
                    if (probe.state() == QProcess::NotRunning)
                        seen = QStringLiteral("the probe ended: ") + QString::fromUtf8(probe.readAllStandardError());
                    probe.kill();
                    probe.waitForFinished();
                    startProbe();
                    return false;
                }
                run({"xprop", "-root", "-f", "_WINDOW_MANAGER_PROBE", "8s", "-set", "_WINDOW_MANAGER_PROBE", "1"});
                seen = run({"xprop", "-name", "window-manager-probe", "WM_STATE"});
                return seen.contains("Normal");
            },
            std::chrono::seconds(20));
        probe.kill();
        probe.waitForFinished();
        return managed;
    }

    QTemporaryDir FRuntime;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

} // namespace

TEST_P(WindowPlacementTest, TheWindowStaysWhereItWasPlaced)
{
    const WindowManager& manager = GetParam();
    if (QStandardPaths::findExecutable(manager.command.first()).isEmpty())
        GTEST_SKIP() << manager.name << " is not installed";
    ASSERT_TRUE(FRuntime.isValid());
    QFile::setPermissions(FRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = Desktop(manager.command);
    ASSERT_FALSE(HasFailure());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    constexpr int Cycles = 10;
    QProcess cycles;
    cycles.setProcessEnvironment(environment);
    const QString program = qEnvironmentVariable("HORALIA_WINDOW_CYCLES");
    ASSERT_FALSE(program.isEmpty()) << "HORALIA_WINDOW_CYCLES names window_cycles (ctest sets it)";
    cycles.start(program, {QString::number(Cycles)});
    ASSERT_TRUE(cycles.waitForFinished(90000));
    ASSERT_EQ(cycles.exitCode(), 0) << cycles.readAllStandardError().toStdString();
    QList<QPoint> positions;
    for (const QByteArray& line : cycles.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> numbers = line.split(' ');
        if (numbers.size() == 2)
            positions.append(QPoint(numbers[0].toInt(), numbers[1].toInt()));
    }
    ASSERT_EQ(positions.size(), 1 + 3 * Cycles);
    std::printf("%s: placed at %d,%d; after %d cycles each of hide/show, minimise/restore and minimise into the "
                "tray/restore at %d,%d, %d,%d and %d,%d\n",
                manager.name, positions[0].x(), positions[0].y(), Cycles, positions[Cycles].x(), positions[Cycles].y(),
                positions[2 * Cycles].x(), positions[2 * Cycles].y(), positions.last().x(), positions.last().y());
    // In the middle of the 1024x768 screen, give or take a frame.
    const QPoint centre = positions[0] + QPoint(379 / 2, 311 / 2);
    EXPECT_LE((centre - QPoint(512, 384)).manhattanLength(), 60) << manager.name;
    const char* kinds[] = {"hide/show ", "minimise/restore ", "minimise into the tray/restore "};
    for (int cycle = 1; cycle < positions.size(); ++cycle) {
        EXPECT_EQ(positions[cycle], positions[0])
            << manager.name << ": " << kinds[(cycle - 1) / Cycles] << (cycle - 1) % Cycles + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowPlacementTest,
                         testing::Values(WindowManager{"openbox", {"openbox"}},
                                         WindowManager{"mutter", {"mutter", "--x11", "--replace"}}),
                         [](const testing::TestParamInfo<WindowManager>& info) { return info.param.name; });
