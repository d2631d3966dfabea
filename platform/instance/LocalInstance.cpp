#include "LocalInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>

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

// Waits until fd is ready for events or the time is up.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

struct FileDescriptor {
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

} // namespace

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
    const int lock = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return true;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    FLock = lock;
    listen();
    return true;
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
}

void LocalInstance::accept()
{
    int client;
    while ((client = ::accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        auto* notifier = new QSocketNotifier(client, QSocketNotifier::Read, this);
        auto line = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this,
                [this, client, notifier, line] { serve(client, notifier, *line); });
    }
}

void LocalInstance::serve(int client, QSocketNotifier* notifier, QByteArray& line)
{
    char buffer[MaxLine + 1];
    const ssize_t got = ::recv(client, buffer, sizeof buffer - size_t(line.size()), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got > 0)
        line.append(buffer, int(got));
    const int end = line.indexOf('\n');
    if (end < 0 && got > 0 && line.size() <= MaxLine)
        return;
    std::optional<InstanceCommand> command;
    if (end >= 0)
        command = InstanceCommands::FromName(QString::fromLatin1(line.left(end)).trimmed());
    if (command)
        ::send(client, Acknowledged.constData(), size_t(Acknowledged.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    notifier->setEnabled(false);
    notifier->deleteLater();
    ::close(client);
    if (command)
        emit received(*command);
}

bool LocalInstance::send(InstanceCommand command, int timeoutMs) const
{
    sockaddr_un address;
    if (FFolder.isEmpty() || !SocketAddress(socketPath(), address))
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return qMax(0, timeoutMs - int(elapsed.elapsed())); };
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd < 0)
        return false;
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A clock too busy to accept leaves the caller in its queue.
        int error = 0;
        socklen_t length = sizeof error;
        if ((errno != EAGAIN && errno != EINPROGRESS) || !WaitFor(socket.fd, POLLOUT, remaining())
            || ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    const QByteArray request = InstanceCommands::Name(command).toLatin1() + '\n';
    if (!WaitFor(socket.fd, POLLOUT, remaining())
        || ::send(socket.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= MaxLine && WaitFor(socket.fd, POLLIN, remaining())) {
        char buffer[MaxLine + 1];
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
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
    // The shared temporary folder: anyone could have made the folder first.
    const QString own = QDir::tempPath() + QStringLiteral("/horalia-%1").arg(::geteuid());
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
