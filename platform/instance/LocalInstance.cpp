#include "LocalInstance.h"

#include "Descriptor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray Acknowledged = QByteArrayLiteral("ok\n");
// Longer than any command; a line that does not end by then is no command.
constexpr int MaxLine = 16;

// The folder exists, is a real folder (no link), belongs to this user and
// lets nobody else in.
bool IsPrivateFolder(const QString& folder)
{
    struct stat info;
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

// Nobody but this user (or root) can put something in the folder or take
// something out of it.
bool IsClosedToOthers(const QString& folder)
{
    struct stat info;
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & 0022) == 0;
}

// Checked on what was opened: a FIFO or a device planted as the lock is none.
bool IsRegularFile(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// False when the path does not fit a socket address (a very deep folder).
bool SocketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

} // namespace

// A connection to the socket, from its accept to its hang-up.
class LocalInstance::Caller : public QObject {
public:
    Caller(int fd, LocalInstance* instance)
        : QObject(instance)
        , FFd(fd)
        , FNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(FNotifier, &QSocketNotifier::activated, this, [this, instance] { read(instance); });
        QTimer::singleShot(CallerTimeoutMs, this, [this, instance] { instance->hangUp(this); });
    }
    ~Caller() override { ::close(FFd); }

    // False when it was finished already.
    bool finish()
    {
        if (FFinished)
            return false;
        FFinished = true;
        FNotifier->setEnabled(false);
        deleteLater();
        return true;
    }

private:
    // Reads what the caller has sent so far; answers and hangs up once a
    // line is whole (or can no longer be a command).
    void read(LocalInstance* instance)
    {
        char buffer[MaxLine + 1];
        const ssize_t got = ::recv(FFd, buffer, sizeof buffer - size_t(FLine.size()), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0)
            FLine.append(buffer, int(got));
        const int end = FLine.indexOf('\n');
        if (end < 0 && got > 0 && FLine.size() <= MaxLine)
            return;
        std::optional<InstanceCommand> command;
        if (end >= 0)
            command = InstanceCommands::FromName(QString::fromLatin1(FLine.left(end)).trimmed());
        if (command)
            ::send(FFd, Acknowledged.constData(), size_t(Acknowledged.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        instance->hangUp(this);
        if (command)
            emit instance->received(*command);
    }

    const int FFd;
    QSocketNotifier* const FNotifier;
    QByteArray FLine;
    bool FFinished = false;
};

LocalInstance::LocalInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent)
    , FFolder(folder)
    , FName(name)
{
}

LocalInstance::~LocalInstance()
{
    if (FServer >= 0) {
        delete FListening;
        ::close(FServer);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (FLock >= 0)
        ::close(FLock);
}

QString LocalInstance::lockPath() const
{
    return FFolder + QLatin1Char('/') + FName + QStringLiteral(".lock");
}

QString LocalInstance::socketPath() const
{
    return FFolder + QLatin1Char('/') + FName + QStringLiteral(".socket");
}

bool LocalInstance::claim()
{
    if (FLock >= 0)
        return true;
    if (FFolder.isEmpty())
        return true;
    // Close-on-exec: a program the clock starts (a browser for a link) must
    // not keep the lock after the clock has gone.
    const int lock =
        ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (lock < 0)
        return true;
    if (!IsRegularFile(lock)) {
        ::close(lock);
        return true;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    FLock = lock;
    listen();
    return true;
}

bool LocalInstance::hasSocketAddress() const
{
    sockaddr_un address;
    return !FFolder.isEmpty() && SocketAddress(socketPath(), address);
}

bool LocalInstance::isHeldElsewhere() const
{
    if (FFolder.isEmpty() || FLock >= 0)
        return false;
    const Descriptor lock(
        ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // Shared: two starts that look at once do not see each other as a clock.
    return lock.fd() >= 0 && IsRegularFile(lock.fd()) && ::flock(lock.fd(), LOCK_SH | LOCK_NB) != 0
           && errno == EWOULDBLOCK;
}

// Plain sockets rather than Qt's network module: that module alone would
// bring nine libraries and a quarter of a megabyte into a clock that idles
// in the tray all day.
void LocalInstance::listen()
{
    sockaddr_un address;
    if (!SocketAddress(socketPath(), address))
        return;
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0)
        return;
    // A socket file left by a clock that was killed answers nobody.
    ::unlink(address.sun_path);
    // Only this user may give the clock commands (the folder is private too).
    if (::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(address.sun_path, 0600) != 0 || ::listen(server, 8) != 0) {
        ::close(server);
        return;
    }
    FServer = server;
    FListening = new QSocketNotifier(server, QSocketNotifier::Read, this);
    connect(FListening, &QSocketNotifier::activated, this, &LocalInstance::accept);
    FAcceptPause = new QTimer(this);
    FAcceptPause->setSingleShot(true);
    FAcceptPause->setInterval(100);
    connect(FAcceptPause, &QTimer::timeout, this, &LocalInstance::resumeAccepting);
}

void LocalInstance::accept()
{
    while (FCallers < MaxCallers) {
        const int client = ::accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) {
            ++FCallers;
            new Caller(client, this);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            // EAGAIN: all taken; EMFILE and the like: try again shortly.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                pauseAccepting();
            return;
        }
    }
    // The rest wait in the queue until a caller is done.
    FListening->setEnabled(false);
}

void LocalInstance::hangUp(Caller* caller)
{
    if (!caller->finish())
        return;
    --FCallers;
    resumeAccepting();
}

void LocalInstance::pauseAccepting()
{
    FListening->setEnabled(false);
    FAcceptPause->start();
}

void LocalInstance::resumeAccepting()
{
    if (FCallers < MaxCallers && !FAcceptPause->isActive())
        FListening->setEnabled(true);
}

bool LocalInstance::send(InstanceCommand command, int timeoutMs) const
{
    sockaddr_un address;
    if (FFolder.isEmpty() || !SocketAddress(socketPath(), address))
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return qMax(0, timeoutMs - int(elapsed.elapsed())); };
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return false;
    // A clock too busy to accept has its queue full: a local socket does not
    // connect in the background, so the connect itself waits for room there,
    // asleep in the kernel, for at most the time left.
    const int waitMs = qMax(1, remaining());
    const timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    if (::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0
        || ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) | O_NONBLOCK) != 0)
        return false;
    const QByteArray request = InstanceCommands::Name(command).toLatin1() + '\n';
    if (!WaitFor(socket.fd(), POLLOUT, remaining())
        || ::send(socket.fd(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= MaxLine && WaitFor(socket.fd(), POLLIN, remaining())) {
        char buffer[MaxLine + 1];
        const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            break;
        reply.append(buffer, int(got));
    }
    return reply == Acknowledged;
}

QString LocalInstance::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
        return runtime;
    // Not the shared temporary folder, where anyone could make the folder
    // first: the user's own cache folder, as the base directory rules have it.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return QString();
        cache = home + QStringLiteral("/.cache");
    }
    cache = QDir::cleanPath(cache);
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    if (!IsClosedToOthers(cache))
        return QString();
    const QString own = cache + QStringLiteral("/horalia");
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

QString LocalInstance::sessionName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
        // ":0" and ":0.0" are one display.
        display.remove(QRegularExpression(QStringLiteral("\\.\\d+$"))).remove(QRegularExpression(QStringLiteral("^:")));
    }
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return display.isEmpty() ? QStringLiteral("horalia") : QStringLiteral("horalia-") + display;
}

QString LocalInstance::sessionNameIn(const QString& folder)
{
    const QString own = sessionName();
    if (folder.isEmpty() || own != QLatin1String("horalia"))
        return own;
    QStringList running;
    const QStringList locks = QDir(folder).entryList({QStringLiteral("horalia-*.lock")}, QDir::Files | QDir::Hidden);
    for (const QString& lock : locks) {
        const QString name = lock.chopped(int(qstrlen(".lock")));
        if (LocalInstance(folder, name).isHeldElsewhere())
            running << name;
    }
    return running.size() == 1 ? running.first() : own;
}
