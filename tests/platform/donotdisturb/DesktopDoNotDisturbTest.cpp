// The desktop's "do not disturb" as each desktop keeps it, against the real
// daemons from Debian's packages (dconf with GNOME's schema, xfce4-notifyd
// with xfconfd, dunst, mako in a headless sway) and a stand-in for Plasma's
// notification server, each switched with the desktop's own command, on a
// session bus of the run's own.
#include "DesktopDoNotDisturb.h"
#include "PrivateSessionBus.h"
#include "ProgramRun.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString Notifications = QStringLiteral("org.freedesktop.Notifications");

// GLib's and the bus library's programs read where the settings live, and
// the bus's address, once: the whole run gets one folder for them and one
// private bus, before anything connects. The daemons the bus starts on
// demand (dconf's, xfconfd) inherit them from it.
class DesktopOfTheRun : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        for (const char* folder : {"config", "runtime", "cache"})
            ASSERT_TRUE(QDir(FHome.path()).mkdir(QString::fromLatin1(folder)));
        QFile::setPermissions(FHome.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", FHome.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", FHome.filePath(QStringLiteral("runtime")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", FHome.filePath(QStringLiteral("cache")).toLocal8Bit());
        qputenv("GSETTINGS_BACKEND", "dconf");
        qputenv("GIO_USE_VFS", "local");
        FBus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(FBus->Address().isEmpty()) << "dbus-daemon did not start";
        qputenv("DBUS_SESSION_BUS_ADDRESS", FBus->Address().toLocal8Bit());
        static int argc = 1;
        static char name[] = "do-not-disturb-test";
        static char* argv[] = {name, nullptr};
        FApplication = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override
    {
        FApplication.reset();
        // GLib's bus connection (GSettings' own) ends the process with
        // SIGTERM when its bus goes away, as at the end of a session.
        std::signal(SIGTERM, SIG_IGN);
        FBus.reset();
    }

private:
    QTemporaryDir FHome;
    std::unique_ptr<PrivateSessionBus> FBus;
    std::unique_ptr<QCoreApplication> FApplication;
};

[[maybe_unused]] testing::Environment* const desktopOfTheRun = testing::AddGlobalTestEnvironment(new DesktopOfTheRun);

QString OwnerOf(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->serviceOwner(name).value();
}

bool Installed(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty() || QFile::exists(program);
}

// Runs one of the desktop's commands to its end.
void Command(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    ASSERT_TRUE(tool.waitForFinished(15000)) << qPrintable(program);
    ASSERT_EQ(tool.exitCode(), 0) << qPrintable(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))) << ": "
                                  << tool.readAllStandardError().constData();
}

class DesktopDoNotDisturbTest : public testing::Test {
protected:
    void TearDown() override
    {
        FWatcher.reset();
        while (!FDaemons.empty())
            Stop(*FDaemons.back());
    }

    // Starts a daemon and waits until it owns the name.
    QProcess& Start(const QString& program, const QStringList& arguments, const QString& name = Notifications,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto daemon = std::make_unique<QProcess>();
        daemon->setProcessEnvironment(environment);
        daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon->start(program, arguments);
        EXPECT_TRUE(daemon->waitForStarted()) << qPrintable(program);
        EXPECT_TRUE(WaitUntil([&] { return !OwnerOf(name).isEmpty(); }, 10s))
            << qPrintable(program) << " owns no " << qPrintable(name);
        FDaemons.push_back(std::move(daemon));
        return *FDaemons.back();
    }

    // Ends a daemon and waits until its names are gone.
    void Stop(QProcess& daemon)
    {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
        EXPECT_TRUE(WaitUntil([] { return OwnerOf(Notifications).isEmpty(); }));
        for (auto it = FDaemons.begin(); it != FDaemons.end(); ++it) {
            if (it->get() == &daemon) {
                FDaemons.erase(it);
                break;
            }
        }
    }

    // A watcher on the run's bus, which writes down each change it announces.
    DesktopDoNotDisturb& Watch()
    {
        FWatcher = std::make_unique<DesktopDoNotDisturb>(QDBusConnection::sessionBus());
        FChanges.clear();
        QObject::connect(FWatcher.get(), &DoNotDisturb::changed, [this](bool on) { FChanges.push_back(on); });
        return *FWatcher;
    }

    bool Identified(const QString& server)
    {
        return WaitUntil([&] { return FWatcher->serverName() == server; }, 10s);
    }
    bool BecomesOn(bool on)
    {
        return WaitUntil([&] { return FWatcher->isOn() == on; });
    }

    std::unique_ptr<DesktopDoNotDisturb> FWatcher;
    std::vector<bool> FChanges;
    std::vector<std::unique_ptr<QProcess>> FDaemons;
};

QString Stub()
{
    return QStringLiteral(HORALIA_NOTIFICATION_SERVER_STUB);
}

uint Inhibit()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Notifications, QStringLiteral("/org/freedesktop/Notifications"),
                                                       Notifications, QStringLiteral("Inhibit"));
    call << QStringLiteral("org.example.Presenter") << QStringLiteral("A presentation") << QVariantMap();
    return QDBusConnection::sessionBus().call(call).arguments().value(0).toUInt();
}

void UnInhibit(uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Notifications, QStringLiteral("/org/freedesktop/Notifications"),
                                                       Notifications, QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().call(call);
}

} // namespace

// Would catch a watcher that counts a missing server as a silencing one.
TEST_F(DesktopDoNotDisturbTest, NoServerSilencesNothing)
{
    DesktopDoNotDisturb& watcher = Watch();
    bool answered = false;
    QObject::connect(&watcher, &DesktopDoNotDisturb::serverChanged, [&] { answered = true; });
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_FALSE(watcher.isOn());
    EXPECT_TRUE(watcher.serverName().isEmpty());
}

// Plasma's switch: catches a watcher that misses an inhibition already on
// when it starts, lets go while another program still inhibits, or stays on
// once the server has gone.
TEST_F(DesktopDoNotDisturbTest, PlasmaInhibitionIsFollowed)
{
    Start(Stub(), {QStringLiteral("Plasma")});
    const uint presentation = Inhibit();
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("Plasma")));
    EXPECT_TRUE(BecomesOn(true)) << "on when the watcher starts";

    const uint video = Inhibit();
    UnInhibit(presentation);
    UnInhibit(video);
    EXPECT_TRUE(BecomesOn(false));
    Inhibit();
    EXPECT_TRUE(BecomesOn(true));
    Stop(*FDaemons.back());
    EXPECT_TRUE(BecomesOn(false)) << "the server has gone";
    EXPECT_EQ(FChanges, std::vector<bool>({true, false, true, false}));
    EXPECT_TRUE(watcher.serverName().isEmpty());
}

// GNOME's switch through the real dconf: catches a watcher that misses
// gsettings' changes, reads the key the wrong way round, or takes GNOME's
// setting as the word of another desktop's session.
TEST_F(DesktopDoNotDisturbTest, GnomeBannersCountUnderGnomeShellOnly)
{
    if (!Installed(QStringLiteral("gsettings")))
        GTEST_SKIP() << "gsettings is not installed";
    const QString schema = QStringLiteral("org.gnome.desktop.notifications");
    const QString key = QStringLiteral("show-banners");
    Command(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, QStringLiteral("false")});

    QProcess& plasma = Start(Stub(), {QStringLiteral("Plasma")});
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("Plasma")));
    EXPECT_FALSE(watcher.isOn()) << "GNOME's setting under Plasma";
    Stop(plasma);

    Start(Stub(), {QStringLiteral("gnome-shell"), QStringLiteral("--vendor"), QStringLiteral("GNOME")});
    ASSERT_TRUE(Identified(QStringLiteral("gnome-shell")));
    EXPECT_TRUE(BecomesOn(true));
    Command(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, QStringLiteral("true")});
    EXPECT_TRUE(BecomesOn(false));
    Command(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, QStringLiteral("false")});
    EXPECT_TRUE(BecomesOn(true));
    Command(QStringLiteral("gsettings"), {QStringLiteral("reset"), schema, key});
    EXPECT_TRUE(BecomesOn(false));
    EXPECT_EQ(FChanges, std::vector<bool>({true, false, true, false}));
}

// Xfce's switch through the real xfce4-notifyd and xfconfd: catches a
// watcher that misses a switch set before it started, its changes, or its
// removal.
TEST_F(DesktopDoNotDisturbTest, XfceNotifydSwitchIsFollowed)
{
    const QString notifyd = QStringLiteral(HORALIA_XFCE4_NOTIFYD);
    if (!Installed(notifyd) || !Installed(QStringLiteral("xfconf-query")) || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "xfce4-notifyd, xfconf-query or a display is missing";
    const QStringList property = {QStringLiteral("-c"), QStringLiteral("xfce4-notifyd"), QStringLiteral("-p"),
                                  QStringLiteral("/do-not-disturb")};
    Command(QStringLiteral("xfconf-query"), property + QStringList{"-n", "-t", "bool", "-s", "true"});
    Start(notifyd, {});
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("Xfce Notify Daemon")));
    EXPECT_TRUE(BecomesOn(true));
    Command(QStringLiteral("xfconf-query"), property + QStringList{"-s", "false"});
    EXPECT_TRUE(BecomesOn(false));
    Command(QStringLiteral("xfconf-query"), property + QStringList{"-s", "true"});
    EXPECT_TRUE(BecomesOn(true));
    Command(QStringLiteral("xfconf-query"), property + QStringList{"-r"});
    EXPECT_TRUE(BecomesOn(false));
    EXPECT_EQ(FChanges, std::vector<bool>({true, false, true, false}));
    EXPECT_FALSE(watcher.isOn());
}

// The bus could start xfconfd (or any of the notification daemons that
// Debian installs to start on demand) for a question: catches a watcher
// whose questions start what the desktop does not run.
TEST_F(DesktopDoNotDisturbTest, QuestionsStartNoDaemon)
{
    const QString xfconf = QStringLiteral("org.xfce.Xfconf");
    if (const QString owner = OwnerOf(xfconf); !owner.isEmpty()) {
        const uint pid = QDBusConnection::sessionBus().interface()->servicePid(owner).value();
        ASSERT_NE(pid, 0u);
        ::kill(pid_t(pid), SIGTERM);
        ASSERT_TRUE(WaitUntil([&] { return OwnerOf(xfconf).isEmpty(); }));
    }
    Start(Stub(), {QStringLiteral("Xfce Notify Daemon"), QStringLiteral("--vendor"), QStringLiteral("Xfce")});
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("Xfce Notify Daemon")));
    EXPECT_FALSE(WaitUntil([&] { return !OwnerOf(xfconf).isEmpty(); }, 1s)) << "xfconfd was started";
    EXPECT_FALSE(watcher.isOn());
}

// dunst's pause through the real dunst: catches a watcher that misses
// dunstctl's changes or stays paused once dunst has gone.
TEST_F(DesktopDoNotDisturbTest, DunstPauseIsFollowed)
{
    if (!Installed(QStringLiteral("dunst")) || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "dunst or a display is missing";
    QProcess& dunst = Start(QStringLiteral("dunst"), {});
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("dunst")));
    EXPECT_FALSE(watcher.isOn());
    Command(QStringLiteral("dunstctl"), {QStringLiteral("set-paused"), QStringLiteral("true")});
    EXPECT_TRUE(BecomesOn(true));
    Command(QStringLiteral("dunstctl"), {QStringLiteral("set-paused"), QStringLiteral("false")});
    EXPECT_TRUE(BecomesOn(false));
    Command(QStringLiteral("dunstctl"), {QStringLiteral("set-paused"), QStringLiteral("toggle")});
    EXPECT_TRUE(BecomesOn(true));
    Stop(dunst);
    EXPECT_TRUE(BecomesOn(false));
    EXPECT_EQ(FChanges, std::vector<bool>({true, false, true, false}));
}

// Debian's mako announces no change of its modes: catches a watcher that
// never learns of them, or one that does not ask again before speaking.
TEST_F(DesktopDoNotDisturbTest, MakoModeIsAskedBeforeSpeaking)
{
    if (!Installed(QStringLiteral("mako")) || !Installed(QStringLiteral("sway"))
        || !Installed(QStringLiteral("setpriv")))
        GTEST_SKIP() << "mako or sway is missing";
    // mako draws on a compositor with layer shell: a headless sway, which
    // refuses to run as root.
    QTemporaryDir compositorRuntime;
    ASSERT_TRUE(compositorRuntime.isValid());
    QProcessEnvironment compositor = QProcessEnvironment::systemEnvironment();
    compositor.insert(QStringLiteral("XDG_RUNTIME_DIR"), compositorRuntime.path());
    compositor.insert(QStringLiteral("HOME"), compositorRuntime.path());
    compositor.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    compositor.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    compositor.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    QStringList sway = {QStringLiteral("sway"), QStringLiteral("-c"), QStringLiteral("/dev/null")};
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(compositorRuntime.path()).constData(), 65534, 65534), 0);
        sway = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), QStringLiteral("--")}
               + sway;
    }
    QProcess swayProcess;
    swayProcess.setProcessEnvironment(compositor);
    swayProcess.setStandardErrorFile(QProcess::nullDevice());
    swayProcess.start(::geteuid() == 0 ? QStringLiteral("setpriv") : sway.takeFirst(), sway);
    const QString socket = compositorRuntime.filePath(QStringLiteral("wayland-1"));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(socket); }, 10s)) << "sway did not start";

    QProcessEnvironment makoEnvironment = QProcessEnvironment::systemEnvironment();
    makoEnvironment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    Start(QStringLiteral("mako"), {}, Notifications, makoEnvironment);
    Command(QStringLiteral("makoctl"),
            {QStringLiteral("mode"), QStringLiteral("-a"), QStringLiteral("do-not-disturb")});
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("mako")));
    EXPECT_TRUE(BecomesOn(true)) << "on when the watcher starts";
    Command(QStringLiteral("makoctl"),
            {QStringLiteral("mode"), QStringLiteral("-r"), QStringLiteral("do-not-disturb")});
    watcher.aboutToSpeak();
    EXPECT_TRUE(BecomesOn(false));
    Command(QStringLiteral("makoctl"),
            {QStringLiteral("mode"), QStringLiteral("-a"), QStringLiteral("do-not-disturb")});
    watcher.aboutToSpeak();
    EXPECT_TRUE(BecomesOn(true));
    EXPECT_EQ(FChanges, std::vector<bool>({true, false, true}));

    FWatcher.reset();
    Stop(*FDaemons.back());
    swayProcess.terminate();
    swayProcess.waitForFinished();
}

// A newer mako announces its modes: catches a watcher that does not ask for
// a property whose change came without its value.
TEST_F(DesktopDoNotDisturbTest, NewerMakoModesAreFollowed)
{
    Start(Stub(), {QStringLiteral("mako"), QStringLiteral("--vendor"), QStringLiteral("emersion"), QStringLiteral("--mako-modes")});
    DesktopDoNotDisturb& watcher = Watch();
    ASSERT_TRUE(Identified(QStringLiteral("mako")));
    const auto setModes = [](const QStringList& modes) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(Notifications, QStringLiteral("/fr/emersion/Mako"),
                                           QStringLiteral("fr.emersion.Mako"), QStringLiteral("SetModes"));
        call << modes;
        QDBusConnection::sessionBus().call(call);
    };
    setModes({QStringLiteral("default"), QStringLiteral("do-not-disturb")});
    EXPECT_TRUE(BecomesOn(true));
    setModes({QStringLiteral("default")});
    EXPECT_TRUE(BecomesOn(false));
    EXPECT_EQ(FChanges, std::vector<bool>({true, false}));
    EXPECT_FALSE(watcher.isOn());
}
