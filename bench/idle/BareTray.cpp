// The baselines of the idle benchmark: the least a Qt program in the tray
// costs, a tray icon and a hidden window and nothing else; with --tick, also
// a timer re-armed from the local clock once a second, the least a clock
// that ticks every second can cost; with --text-field, a line edit in the
// hidden window, which lays out its text and so loads the fonts.
#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QLineEdit>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    if (app.arguments().contains(QStringLiteral("--text-field")))
        new QLineEdit(&window);
    QPixmap picture(16, 16);
    picture.fill(QColor(0x30, 0x60, 0xc0));
    const QIcon icon(picture);
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("bare tray"));
    tray.show();

    QTimer second;
    second.setSingleShot(true);
    second.setTimerType(Qt::PreciseTimer);
    QObject::connect(&second, &QTimer::timeout,
                     [&second] { second.start(1002 - QDateTime::currentDateTime().time().msec()); });
    if (app.arguments().contains(QStringLiteral("--tick")))
        second.start(1000);
    return app.exec();
}
