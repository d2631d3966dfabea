// A window placed as the clock places its own and brought back as the clock
// brings its own back, on whatever display and window manager it is started
// on: hidden and shown again (a close into the tray), minimised and restored
// (the task bar), then minimised and hidden at once by its own handler of the
// minimise, as the clock hides itself into the tray, and restored. Prints the
// client area's position on the screen once the window manager has placed
// it, and again after each cycle: "x y" a line. Ends with status 1 and a
// message when the window does not come back shown.
//   window_cycles CYCLES
#include "WaitUntil.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Hides itself whenever it is minimised while it would go into a tray.
class TrayWindow : public QWidget {
public:
    TrayWindow()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    {
    }

    bool FHidesOnMinimise = false;

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && FHidesOnMinimise && isMinimized())
            hide();
    }
};

bool IsShown(QWidget& window)
{
    return window.isVisible() && !window.isMinimized() && window.windowHandle()->isExposed();
}

[[noreturn]] void Fail(const char* message, int cycle)
{
    std::fprintf(stderr, "%s (cycle %d)\n", message, cycle);
    std::exit(1);
}

// Where the window manager has put the window, once it has shown it and
// stopped moving it; fails if it is not shown then.
QPoint Settled(QWidget& window, int cycle)
{
    if (!WaitUntil([&] { return IsShown(window); }, std::chrono::seconds(10)))
        Fail("the window was never shown", cycle);
    QPoint last = window.geometry().topLeft();
    QElapsedTimer total;
    QElapsedTimer still;
    total.start();
    still.start();
    while (total.elapsed() < 3000 && still.elapsed() < 300) {
        QTest::qWait(20);
        if (window.geometry().topLeft() != last || !IsShown(window)) {
            last = window.geometry().topLeft();
            still.restart();
        }
    }
    if (!IsShown(window))
        Fail("the window did not stay shown", cycle);
    return last;
}

void Print(const QPoint& position)
{
    std::printf("%d %d\n", position.x(), position.y());
    std::fflush(stdout);
}

// Minimised as the user does it, by the window manager, which tells the
// window afterwards.
void Minimise(QWidget& window, int cycle)
{
    QProcess::execute(QStringLiteral("xdotool"), {"windowminimize", QString::number(window.winId())});
    if (!WaitUntil([&] { return window.isMinimized() || !window.isVisible(); }, std::chrono::seconds(10)))
        Fail("the window manager did not minimise the window", cycle);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10;
    TrayWindow window;
    window.setWindowTitle(QStringLiteral("Horalia"));
    window.setFixedSize(379, 311);
    CenterOnScreen(window);
    window.show();
    Print(Settled(window, 0));
    int cycle = 0;
    for (int i = 0; i < cycles; ++i) {
        window.hide();
        QTest::qWait(100);
        RestoreWindow(window);
        Print(Settled(window, ++cycle));
    }
    for (int i = 0; i < cycles; ++i) {
        Minimise(window, ++cycle);
        RestoreWindow(window);
        Print(Settled(window, cycle));
    }
    window.FHidesOnMinimise = true;
    for (int i = 0; i < cycles; ++i) {
        Minimise(window, ++cycle);
        if (window.isVisible())
            Fail("the window did not hide itself on the minimise", cycle);
        QTest::qWait(100);
        RestoreWindow(window);
        Print(Settled(window, cycle));
    }
    return 0;
}
