// A StatusNotifierItem tray as KDE Plasma or GNOME's AppIndicator extension
// offers one: the watcher name on the session bus, with a host registered.
// Prints "registered SERVICE" for each icon that registers with it, and
// "unregistered SERVICE" when the name it registered under goes from the
// bus, as watchers then drop the item; "asked for a host" whenever a
// program asks whether a host draws the items.
// --host-after MS: the host registers that long after the start (a panel
// slower than its watcher); --no-host: it never does; --shell: it is
// GNOME Shell too (owns its name), as with its AppIndicator extension.
#include <QCoreApplication>
#include <QTimer>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QStringList>

#include <cstdio>

namespace {

class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit WatcherAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}

    QStringList items() const { return FItems; }
    bool hostRegistered() const
    {
        std::printf("asked for a host\n");
        std::fflush(stdout);
        return FHostRegistered;
    }
    void registerHost()
    {
        FHostRegistered = true;
        emit StatusNotifierHostRegistered();
    }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        const QString item = service.startsWith(QLatin1Char('/')) ? message.service() + service : service;
        FItems.append(item);
        std::printf("registered %s\n", qPrintable(item));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item);
        const QString name = item.section(QLatin1Char('/'), 0, 0);
        auto* gone = new QDBusServiceWatcher(name, QDBusConnection::sessionBus(),
                                             QDBusServiceWatcher::WatchForUnregistration, this);
        connect(gone, &QDBusServiceWatcher::serviceUnregistered, this, [this, gone, item] {
            gone->deleteLater();
            FItems.removeAll(item);
            std::printf("unregistered %s\n", qPrintable(item));
            std::fflush(stdout);
            emit StatusNotifierItemUnregistered(item);
        });
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList FItems;
    bool FHostRegistered = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QObject watcher;
    auto* adaptor = new WatcherAdaptor(&watcher);
    const QStringList arguments = application.arguments();
    const qsizetype after = arguments.indexOf(QStringLiteral("--host-after"));
    if (after > 0)
        QTimer::singleShot(arguments.value(after + 1).toInt(), adaptor, &WatcherAdaptor::registerHost);
    else if (!arguments.contains(QStringLiteral("--no-host")))
        adaptor->registerHost();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))
        || (arguments.contains(QStringLiteral("--shell")) && !bus.registerService(QStringLiteral("org.gnome.Shell")))) {
        std::fprintf(stderr, "cannot own the watcher name\n");
        return 1;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    return application.exec();
}

#include "StatusNotifierWatcherStub.moc"
