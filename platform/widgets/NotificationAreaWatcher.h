#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

// Tells when the desktop's notification area appears or goes away: a panel
// that starts after the program (autostart races it) or restarts. On X11 a
// tray announces itself to every client (the MANAGER message) and is gone
// when its window is destroyed; both arrive among the program's own events.
// A StatusNotifierItem tray (KDE, GNOME's AppIndicator) is a name on the
// session bus that comes and goes. Watching costs nothing while nothing
// happens.
class NotificationAreaWatcher : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit NotificationAreaWatcher(QObject* parent = nullptr);
    ~NotificationAreaWatcher() override;

    bool isAvailable() const { return FAvailable; }

signals:
    void availabilityChanged(bool available);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void recheck();

    bool FAvailable;
    // Qt learns of the change from the same event, after the filters have
    // seen it: the answer is asked for once the event has been handled.
    QTimer FRecheck;
};
