#include "TrayIcon.h"

#include <QApplication>
#include <QCursor>

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), FDoubleClickInterval(QApplication::doubleClickInterval())
{
    connect(&FIcon, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
}

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::withinDoubleClick(const QElapsedTimer& since) const
{
    return since.isValid() && since.elapsed() <= FDoubleClickInterval;
}

void TrayIcon::reportClick(Qt::MouseButton button)
{
    emit click(button, QApplication::queryKeyboardModifiers(), QCursor::pos());
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (withinDoubleClick(FFirstPress)) {
            // Desktops without double clicks of their own send a second Trigger.
            FFirstPress.invalidate();
            FDoubleClickReported.start();
            emit dblClick();
        } else {
            FFirstPress.start();
            FDoubleClickReported.invalidate();
            reportClick(Qt::LeftButton);
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        if (withinDoubleClick(FDoubleClickReported)) {
            FDoubleClickReported.invalidate();
            break;
        }
        // A desktop that reports the double click alone still owes the click.
        if (!withinDoubleClick(FFirstPress))
            reportClick(Qt::LeftButton);
        FFirstPress.invalidate();
        emit dblClick();
        break;
    case QSystemTrayIcon::MiddleClick:
        reportClick(Qt::MiddleButton);
        break;
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
