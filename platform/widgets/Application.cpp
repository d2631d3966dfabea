#include "Application.h"

#include "AccessibleLineEdit.h"
#include "Exception.h"

#include <QAccessible>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Before the application object: Qt 6.4 asks whether a screen reader runs
// only once, when the accessibility bus first shows itself, and never hears
// of one that comes later (the usual order at log-on). On that bus from the
// start, the clock is there for a screen reader whenever it comes.
int& ReachableByScreenReaders(int& argc)
{
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(ReachableByScreenReaders(argc), argv)
{
    QAccessible::installFactory(&AccessibleLineEdit::Factory);
    // The name every window's class (WM_CLASS) and every box's caption
    // carries, by which a task bar groups the windows: not the file's
    // lower-case one.
    setApplicationName(QStringLiteral("Horalia"));
    setFont(desktopFont());
}

namespace {

std::atomic<bool> DialogsAllowed{true};

// An X server that takes a connection: xcb_connect() authenticates too.
bool X11Reachable(const QByteArray& display)
{
    // xcb_connect() never returns null: a failure shows only in xcb_connection_has_error(), and
    // even a failed connection has to be disconnected.
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// A compositor listening where libwayland-client would look for it.
bool WaylandReachable()
{
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    // An absolute name is used as it stands; any other lies in the runtime folder, so "wayland-0"
    // with /run/user/1000 becomes /run/user/1000/wayland-0.
    if (!name.startsWith(QLatin1Char('/'))) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        name = runtime + QLatin1Char('/') + name;
    }
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused too: one byte must stay for the terminating
    // zero, which the zeroed address supplies.
    if (path.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool reachable = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return reachable;
}

} // namespace

void Application::showCurrentException()
{
    // Valid only while an exception is being handled, since a bare throw with none active
    // terminates the program. Exception is tested first, so its QString message is used where both
    // clauses would match.
    try {
        throw;
    } catch (const Exception& error) {
        Application::showException(error.message());
    } catch (const std::exception& error) {
        Application::showException(QString::fromUtf8(error.what()));
    }
}

void Application::setDialogsAllowed(bool allowed)
{
    DialogsAllowed = allowed;
}

bool Application::dialogsAllowed()
{
    return DialogsAllowed;
}

bool Application::displayAvailable()
{
    // Qt tries the platforms of the list in turn, xcb alone when none is named
    // (Wayland's plugin first where WAYLAND_DISPLAY is set).
    QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (platforms.isEmpty()) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            platforms << QStringLiteral("wayland");
        platforms << QStringLiteral("xcb");
    }
    for (const QString& platform : platforms) {
        // Drops the plugin's parameters after the colon: "offscreen:a=b" is compared as
        // "offscreen".
        const QString name = platform.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb")) {
            if (X11Reachable(qgetenv("DISPLAY")))
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (WaylandReachable())
                return true;
        } else {
            return true; // offscreen, a frame buffer and the like need nothing outside
        }
    }
    // Each platform in the list was tried and none could be reached.
    return false;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
        showCurrentException();
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}

void Application::runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception&) {
        showCurrentException();
    }
}

void Application::showException(const QString& message)
{
    if (!DialogsAllowed) {
        std::fprintf(stderr, "horalia: %s\n", qUtf8Printable(message));
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok);
    box.exec();
}

void Application::showExceptionWithoutWaiting(const QString& message)
{
    std::fprintf(stderr, "horalia: %s\n", qUtf8Printable(message));
    if (!DialogsAllowed)
        return;
    auto* box = new QMessageBox(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

QFont Application::desktopFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
