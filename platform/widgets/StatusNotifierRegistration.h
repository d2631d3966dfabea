#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class QDBusMessage;

// Keeps the status-notifier item and its menu on the session bus and, while
// the item is wanted, registered with the watcher (org.kde.StatusNotifierWatcher)
// whichever process owns it: one there at the start, one that comes later,
// one that restarts. A host draws every item the watcher lists, whatever its
// status says (LXQt's panel shows a Passive one too), so an item not wanted
// is taken off the list: it is registered under a name of its own on the
// bus, which the program gives up, and the watcher forgets it. The item
// counts as shown while it is wanted, a watcher has taken it and says that
// a host draws its items.
//
// Nothing here waits for another process: the bus is joined on a thread of
// its own, and every question is asked asynchronously; a watcher that does
// not answer leaves the item unshown and the window's thread free.
class StatusNotifierRegistration : public QObject {
    Q_OBJECT

public:
    // The objects are exported at the given paths once the bus is joined.
    StatusNotifierRegistration(QObject& item, const QString& itemPath, QObject& menu, const QString& menuPath,
                               QObject* parent = nullptr);
    ~StatusNotifierRegistration() override;

    void setWanted(bool wanted);
    bool isShown() const { return FShown; }
    // A watcher says that a host draws its items: a wanted item would be shown.
    bool hostAvailable() const { return FHostAvailable; }
    // The first answers are in: whether there is a bus, a watcher on it, and
    // whether a host draws its items.
    bool isSettled() const { return FSettled; }
    // The host sends Activate only for a double click: GNOME Shell's
    // AppIndicator extension, whose watcher is the shell itself, opens the
    // menu on a single click.
    bool activatesOnDoubleClickOnly() const { return FWatcherIsShell; }

signals:
    // isShown() or hostAvailable() changed.
    void changed();
    void settled();

private slots:
    void hostsChanged();

private:
    void joined();
    void watcherOwnerChanged(const QString& owner);
    void registerItem();
    // Owns the item's name while it is wanted, and gives it up when not.
    void followWanted();
    void askForHost();
    void askWhetherTheShellWatches();
    void update();
    void settle();
    // The reply, unless the watcher has changed hands since the question.
    void ask(const QDBusMessage& message, std::function<void(const QDBusMessage&)> onReply);

    QObject& FItem;
    QString FItemPath;
    QObject& FMenu;
    QString FMenuPath;
    QDBusConnection FBus;
    bool FExported = false;
    QString FWatcherOwner;
    quint64 FWatcherGeneration = 0;
    bool FRegistered = false;
    bool FHostRegistered = false;
    bool FShown = false;
    bool FHostAvailable = false;
    bool FWatcherIsShell = false;
    const QString FItemService;
    bool FWanted = false;
    enum class Name { Released, Requested, Owned };
    Name FName = Name::Released;
    bool FSettled = false;
};
