#pragma once

#include "InstanceCommand.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

// One clock per user and display where there is no session bus: a lock file
// that the kernel releases when its holder ends, however it ends (so a killed
// clock never blocks the next start), and a local socket beside it on which
// the clock takes commands.
class LocalInstance : public QObject {
    Q_OBJECT

public:
    // folder: private to the user (see runtimeFolder); name: the stem of the
    // lock and socket file names (see sessionName).
    LocalInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~LocalInstance() override;

    // True when this process holds the lock (or no lock can be had at all:
    // a clock is never kept from running for want of one).
    bool claim();
    bool send(InstanceCommand command, int timeoutMs) const;

    QString lockPath() const;
    QString socketPath() const;

    // $XDG_RUNTIME_DIR; without it a folder of this user's own in the
    // temporary folder, refused (empty) when someone else could reach into it.
    static QString runtimeFolder();
    // "horalia" for this display: one clock per user on each display.
    static QString sessionName();

signals:
    void received(InstanceCommand command);

private:
    void listen();
    void accept();
    // Reads what a caller has sent so far; answers and hangs up once a line
    // is whole (or can no longer be a command).
    void serve(int client, QSocketNotifier* notifier, QByteArray& line);

    QString FFolder;
    QString FName;
    int FLock = -1;
    int FServer = -1;
    QSocketNotifier* FListening = nullptr;
};
