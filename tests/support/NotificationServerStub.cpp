// A notification server as KDE Plasma's offers one on the session bus: it
// owns org.freedesktop.Notifications, gives NAME as its name (and VENDOR
// after --vendor, "KDE" unless given), and keeps the
// Inhibited property that programs switch with Inhibit and UnInhibit (Plasma's
// do-not-disturb, also on while a full-screen window has the focus).
// --mako-modes: it is a mako newer than Debian's, whose modes (SetModes,
// ListModes) are a property that announces its changes. Prints "serving"
// once it owns the name.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

void AnnounceChange(const QString& path, const QString& interface, const QVariantMap& changed,
                    const QStringList& invalidated)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << invalidated;
    QDBusConnection::sessionBus().send(signal);
}

class NotificationsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)

public:
    NotificationsAdaptor(QObject* parent, QString name, QString vendor)
        : QDBusAbstractAdaptor(parent)
        , FName(std::move(name))
        , FVendor(std::move(vendor))
    {
    }

    bool inhibited() const { return !FInhibitions.isEmpty(); }

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        return ++FLastId;
    }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = FVendor;
        version = QStringLiteral("5.27.5");
        specVersion = QStringLiteral("1.2");
        return FName;
    }
    uint Inhibit(const QString&, const QString&, const QVariantMap&)
    {
        const bool was = inhibited();
        FInhibitions.insert(++FLastCookie);
        if (!was)
            AnnounceChange(QStringLiteral("/org/freedesktop/Notifications"),
                           QStringLiteral("org.freedesktop.Notifications"), {{QStringLiteral("Inhibited"), true}}, {});
        return FLastCookie;
    }
    void UnInhibit(uint cookie)
    {
        if (FInhibitions.remove(cookie) && !inhibited())
            AnnounceChange(QStringLiteral("/org/freedesktop/Notifications"),
                           QStringLiteral("org.freedesktop.Notifications"), {{QStringLiteral("Inhibited"), false}}, {});
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QString FName;
    QString FVendor;
    uint FLastId = 0;
    uint FLastCookie = 0;
    QSet<uint> FInhibitions;
};

class MakoAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "fr.emersion.Mako")
    Q_PROPERTY(QStringList Modes READ ListModes)

public:
    explicit MakoAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {
    }

public slots:
    QStringList ListModes() { return FModes; }
    void SetModes(const QStringList& modes)
    {
        FModes = modes;
        // As mako does: only the word that the property changed.
        AnnounceChange(QStringLiteral("/fr/emersion/Mako"), QStringLiteral("fr.emersion.Mako"), {},
                       {QStringLiteral("Modes")});
    }

private:
    QStringList FModes{QStringLiteral("default")};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QObject notifications;
    const qsizetype vendor = arguments.indexOf(QStringLiteral("--vendor"));
    new NotificationsAdaptor(&notifications, arguments.value(1, QStringLiteral("Plasma")),
                             vendor > 0 ? arguments.value(vendor + 1) : QStringLiteral("KDE"));
    QObject mako;
    new MakoAdaptor(&mako);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications)
        || (arguments.contains(QStringLiteral("--mako-modes"))
            && !bus.registerObject(QStringLiteral("/fr/emersion/Mako"), &mako))
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot own the notification server's name\n");
        return 1;
    }
    std::printf("serving\n");
    std::fflush(stdout);
    return application.exec();
}

#include "NotificationServerStub.moc"
