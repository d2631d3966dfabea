#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class QDBusMessage;

// Keeps the status-notifier item and its menu on the session bus and
// registered with the watcher (org.kde.StatusNotifierWatcher) whichever
// process owns it: one there at the start, one that comes later, one that
// restarts. The item counts as shown while a watcher has taken it and says
// that a host draws its items.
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

    bool isShown() const { return FShown; }
    // The first answers are in: whether there is a bus, a watcher on it, and
    // whether it took the item with a host to draw it.
    bool isSettled() const { return FSettled; }
    // The host sends Activate only for a double click: GNOME Shell's
    // AppIndicator extension, whose watcher is the shell itself, opens the
    // menu on a single click.
    bool activatesOnDoubleClickOnly() const { return FWatcherIsShell; }

signals:
    void shownChanged(bool shown);
    void settled();

private slots:
    void hostsChanged();

private:
    void joined();
    void watcherOwnerChanged(const QString& owner);
    void registerItem();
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
    bool FWatcherIsShell = false;
    bool FSettled = false;
};
