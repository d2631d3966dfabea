#include "LocalInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Acknowledged = QByteArrayLiteral("ok\n");
// Longer than any command; a line that does not end by then is no command.
constexpr qint64 MaxLine = 16;

// The folder exists, is a real folder (no link), belongs to this user and
// lets nobody else in.
bool IsPrivateFolder(const QString& folder)
{
    struct stat info;
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

} // namespace

LocalInstance::LocalInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent)
    , FFolder(folder)
    , FName(name)
{
}

LocalInstance::~LocalInstance()
{
    if (FServer)
        FServer->close();  // removes the socket file
    if (FLock >= 0)
        ::close(FLock);
}

QString LocalInstance::LockPath() const
{
    return FFolder + QLatin1Char('/') + FName + QStringLiteral(".lock");
}

QString LocalInstance::SocketPath() const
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
    const int lock = ::open(QFile::encodeName(LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return true;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    FLock = lock;
    // A socket file left by a clock that was killed answers nobody.
    QLocalServer::removeServer(SocketPath());
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = FServer->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] { answer(client); });
        }
    });
    FServer->listen(SocketPath());
    return true;
}

void LocalInstance::answer(QLocalSocket* client)
{
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > MaxLine)
            client->disconnectFromServer();
        return;
    }
    const QString line = QString::fromLatin1(client->readLine(MaxLine)).trimmed();
    const std::optional<InstanceCommand> command = InstanceCommands::FromName(line);
    if (command) {
        client->write(Acknowledged);
        client->flush();
    }
    client->disconnectFromServer();
    if (command)
        emit received(*command);
}

bool LocalInstance::send(InstanceCommand command, int timeoutMs) const
{
    if (FFolder.isEmpty())
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return qMax(0, timeoutMs - int(elapsed.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(remaining()))
        return false;
    socket.write(InstanceCommands::Name(command).toLatin1() + '\n');
    if (!socket.waitForBytesWritten(remaining()))
        return false;
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(remaining()))
            break;
    }
    return socket.readLine(MaxLine) == Acknowledged;
}

QString LocalInstance::RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
        return runtime;
    // The shared temporary folder: anyone could have made the folder first.
    const QString own = QDir::tempPath() + QStringLiteral("/horalia-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

QString LocalInstance::SessionName()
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
