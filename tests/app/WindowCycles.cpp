// A window placed as the clock places its own, hidden and shown again, then
// minimised and restored, as the tray and the task bar do, on whatever
// display and window manager it is started on. Prints the client area's
// position on the screen once the window manager has placed it, and again
// after each cycle: "x y" a line.
//   window_cycles CYCLES
#include "WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Where the window manager has put the window, once it has stopped moving it.
QPoint Settled(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::fprintf(stderr, "the window was never shown\n");
        std::exit(1);
    }
    QPoint last = window.geometry().topLeft();
    QElapsedTimer total;
    QElapsedTimer still;
    total.start();
    still.start();
    while (total.elapsed() < 3000 && still.elapsed() < 300) {
        QTest::qWait(20);
        if (window.geometry().topLeft() != last) {
            last = window.geometry().topLeft();
            still.restart();
        }
    }
    return last;
}

void Print(const QPoint& position)
{
    std::printf("%d %d\n", position.x(), position.y());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10;
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Horalia"));
    window.setFixedSize(379, 311);
    CenterOnScreen(window);
    window.show();
    Print(Settled(window));
    for (int cycle = 0; cycle < cycles; ++cycle) {
        window.hide();
        QTest::qWait(100);
        window.show();
        window.raise();
        window.activateWindow();
        Print(Settled(window));
    }
    for (int cycle = 0; cycle < cycles; ++cycle) {
        window.showMinimized();
        if (!QTest::qWaitFor([&] { return window.isMinimized(); }, 10000)) {
            std::fprintf(stderr, "the window manager did not minimise the window\n");
            return 1;
        }
        window.show();
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
        Print(Settled(window));
    }
    return 0;
}
