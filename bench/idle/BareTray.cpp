// The baseline of the idle benchmark: the least a Qt program in the tray
// costs, a tray icon and a hidden window and nothing else.
#include <QApplication>
#include <QColor>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QPixmap picture(16, 16);
    picture.fill(QColor(0x30, 0x60, 0xc0));
    const QIcon icon(picture);
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("bare tray"));
    tray.show();
    return app.exec();
}
