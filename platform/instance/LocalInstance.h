#pragma once

#include "InstanceCommand.h"

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// One clock per user and display where there is no session bus: a lock file
// that the kernel releases when its holder ends, however it ends (so a killed
// clock never blocks the next start), and a local socket beside it on which
// the clock takes commands. Callers that connect and say nothing cannot jam
// it: it serves a few at a time, each for about a second at most.
class LocalInstance : public QObject {
    Q_OBJECT

public:
    // Callers served at once; more wait in the socket's queue.
    static constexpr int MaxCallers = 16;
    // A caller that has not sent its whole line by then is hung up on.
    static constexpr int CallerTimeoutMs = 1000;

    // folder: private to the user (see runtimeFolder); name: the stem of the
    // lock and socket file names (see sessionName).
    LocalInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~LocalInstance() override;

    // True when this process holds the lock (or no lock can be had at all:
    // a clock is never kept from running for want of one).
    bool claim();
    // Whether the lock is ours: false when claim() went ahead without one.
    bool holdsLock() const { return FLock >= 0; }
    // Whether the clock takes commands on its socket: false when the socket's
    // path does not fit a socket address (a deep runtime folder) or it could
    // not be made.
    bool isListening() const { return FServer >= 0; }
    // Whether a socket can be made at socketPath() at all.
    bool hasSocketAddress() const;
    // Whether another process holds the lock now; claims nothing.
    bool isHeldElsewhere() const;
    bool send(InstanceCommand command, int timeoutMs) const;

    QString lockPath() const;
    QString socketPath() const;

    // $XDG_RUNTIME_DIR; without it a folder of this user's own in the cache
    // folder ($XDG_CACHE_HOME or ~/.cache), refused (empty) when someone else
    // owns it or could reach into it or its parent.
    static QString runtimeFolder();
    // "horalia" for this display: one clock per user on each display.
    static QString sessionName();
    // sessionName(); without a display, that of the one clock running in the
    // folder on some display, if just one runs there: a command from a
    // terminal without a display goes to it.
    static QString sessionNameIn(const QString& folder);

signals:
    void received(InstanceCommand command);

private:
    class Caller;

    void listen();
    void accept();
    void hangUp(Caller* caller);
    // Stops taking callers for a moment when the process is out of files
    // (the socket would stay readable and wake the loop at once, for ever).
    void pauseAccepting();
    void resumeAccepting();

    QString FFolder;
    QString FName;
    int FLock = -1;
    int FServer = -1;
    int FCallers = 0;
    QSocketNotifier* FListening = nullptr;
    QTimer* FAcceptPause = nullptr;
};
