#include "SessionBusProbe.h"

#include "Descriptor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The value of key in one address entry ("unix:path=/run/user/1000/bus,guid=..."),
// with its %-escapes undone.
QByteArray Value(const QString& entry, const QString& key)
{
    const QString parameters = entry.section(QLatin1Char(':'), 1);
    for (const QString& pair : parameters.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (pair.section(QLatin1Char('='), 0, 0) == key)
            return QByteArray::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1());
    }
    return QByteArray();
}

enum class Reply { Answered, Silent, NothingThere };

// The bus's answer to the first line of the handshake: any line (OK or
// REJECTED) shows that it runs.
Reply AskAt(const sockaddr_un& address, socklen_t length, int timeoutMs)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0)
        return Reply::Silent;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto remaining = [&] { return qMax(0, timeoutMs - int(elapsed.elapsed())); };
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        // EAGAIN: its queue is full, which a stopped bus's is soon.
        return errno == EAGAIN ? Reply::Silent : Reply::NothingThere;
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::geteuid()).toHex() + "\r\n";
    if (::send(socket.fd(), hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size())
        return Reply::NothingThere;
    QByteArray line;
    while (!line.contains('\n') && remaining() > 0 && WaitFor(socket.fd(), POLLIN, remaining())) {
        char buffer[256];
        const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            return Reply::NothingThere;
        line.append(buffer, int(got));
    }
    return line.contains('\n') ? Reply::Answered : Reply::Silent;
}

} // namespace

namespace SessionBusProbe {

const char* const NoBus = "disabled:";

bool Answers(const QString& address, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // libdbus takes the first entry that it can connect to.
    for (const QString& entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:")))
            return true;
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        QByteArray name = Value(entry, QStringLiteral("path"));
        size_t offset = 0;
        if (name.isEmpty()) {
            name = Value(entry, QStringLiteral("abstract"));
            if (name.isEmpty())
                return true;      // a listening address, or runtime=yes: libdbus's to judge
            offset = 1;           // an abstract name starts with a zero byte
        }
        if (offset + size_t(name.size()) >= sizeof socketAddress.sun_path)
            continue;
        std::memcpy(socketAddress.sun_path + offset, name.constData(), size_t(name.size()));
        const socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(name.size()) + (offset ? 0 : 1));
        switch (AskAt(socketAddress, length, qMax(0, timeoutMs - int(elapsed.elapsed())))) {
        case Reply::Answered: return true;
        case Reply::Silent: return false;
        case Reply::NothingThere: break;
        }
    }
    // Nothing listens: libdbus gives up at once, as without a bus.
    return true;
}

bool KeepTheSessionBusIfItAnswers(int timeoutMs)
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        // Where libdbus looks without an address: the runtime folder's bus,
        // else one it launches for the X display, which waits on the display
        // (for ever, if it is stopped) and leaves a bus of its own behind.
        // The clock's lock and socket serve in its place.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = runtime + QStringLiteral("/bus");
        struct stat info {};
        if (!runtime.isEmpty() && ::stat(QFile::encodeName(socket).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            address =
                QStringLiteral("unix:path=") + QString::fromLatin1(QFile::encodeName(socket).toPercentEncoding("/"));
        else
            address = QString::fromLatin1(NoBus);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLatin1());
    }
    if (address == QLatin1String(NoBus))
        return true;
    if (Answers(address, timeoutMs))
        return true;
    qputenv("DBUS_SESSION_BUS_ADDRESS", NoBus);
    return false;
}

} // namespace SessionBusProbe
