#include "NotificationAreaWatcher.h"

#include "TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include <xcb/xcb.h>

NotificationAreaWatcher::NotificationAreaWatcher(QObject* parent)
    : QObject(parent), FAvailable(TrayIcon::isAvailable())
{
    FRecheck.setSingleShot(true);
    FRecheck.setInterval(0);
    connect(&FRecheck, &QTimer::timeout, this, &NotificationAreaWatcher::recheck);
    const auto* statusNotifierWatcher
        = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus(),
                                  QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(statusNotifierWatcher, &QDBusServiceWatcher::serviceOwnerChanged, &FRecheck, qOverload<>(&QTimer::start));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NotificationAreaWatcher::~NotificationAreaWatcher()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool NotificationAreaWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // The top bit only says that another client sent the event.
    constexpr uint8_t SentByClient = 0x80;
    const uint8_t type = static_cast<const xcb_generic_event_t*>(message)->response_type & ~SentByClient;
    // Rare events of every kind: the question is asked only after one.
    if (type == XCB_CLIENT_MESSAGE || type == XCB_DESTROY_NOTIFY)
        FRecheck.start();
    return false;
}

void NotificationAreaWatcher::recheck()
{
    const bool available = TrayIcon::isAvailable();
    if (available == FAvailable)
        return;
    FAvailable = available;
    emit availabilityChanged(available);
}
