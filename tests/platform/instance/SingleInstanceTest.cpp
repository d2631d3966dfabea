// One clock per session, in one process: the clock serves on this thread's
// event loop while a later start runs on a thread of its own, as a second
// program would.
#include "LocalInstance.h"
#include "PrivateSessionBus.h"
#include "SessionBusInstance.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace std::chrono_literals;

namespace {

const QString Service = QStringLiteral("org.example.HoraliaTest");

// The bus library reads the session bus's address once, at the first
// connection: the whole run gets one private bus before anything connects.
class BusAndApplication : public testing::Environment {
public:
    void SetUp() override
    {
        FBus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(FBus->Address().isEmpty()) << "dbus-daemon did not start";
        qputenv("DBUS_SESSION_BUS_ADDRESS", FBus->Address().toLocal8Bit());
        static int argc = 1;
        static char name[] = "single-instance-test";
        static char* argv[] = {name, nullptr};
        FApplication = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override
    {
        FApplication.reset();
        FBus.reset();
    }

private:
    std::unique_ptr<PrivateSessionBus> FBus;
    std::unique_ptr<QCoreApplication> FApplication;
};

[[maybe_unused]] testing::Environment* const busAndApplication =
    testing::AddGlobalTestEnvironment(new BusAndApplication);

class SingleInstanceTest : public testing::Test {
protected:
    std::unique_ptr<SingleInstance> NewInstance() const
    {
        return std::make_unique<SingleInstance>(Service, FFolder.path(), QStringLiteral("horalia"));
    }

    // The commands an instance's clock is given, as they arrive.
    void Record(SingleInstance& clock) { Record(clock, &SingleInstance::received); }
    void Record(LocalInstance& clock) { Record(clock, &LocalInstance::received); }

    // A later start with a command, while this thread serves the clock
    // (or, with serve false, is too busy to).
    SingleInstance::Role StartLater(InstanceCommand command, std::chrono::milliseconds patience = 5s,
                                    bool serve = true)
    {
        auto later = std::async(std::launch::async, [&] { return NewInstance()->start(command, patience); });
        while (serve && later.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const SingleInstance::Role role = later.get();
        // The clock acts on a command once it has answered.
        QCoreApplication::processEvents();
        return role;
    }

    QTemporaryDir FFolder;
    std::vector<InstanceCommand> Received;

private:
    template <class Clock, class Signal>
    void Record(Clock& clock, Signal signal)
    {
        QObject::connect(&clock, signal, [this](InstanceCommand command) { Received.push_back(command); });
    }
};

} // namespace

// The session's clock is whoever came first; a fault here runs two clocks
// side by side, or loses what the later start asked for.
TEST_F(SingleInstanceTest, ALaterStartHandsEachCommandToTheClock)
{
    const auto clock = NewInstance();
    ASSERT_EQ(clock->start(InstanceCommand::Show), SingleInstance::Role::Clock);
    Record(*clock);
    for (InstanceCommand command : {InstanceCommand::Show, InstanceCommand::Say, InstanceCommand::Quit})
        EXPECT_EQ(StartLater(command), SingleInstance::Role::HandedOver) << InstanceCommands::Name(command).toStdString();
    EXPECT_EQ(Received, (std::vector<InstanceCommand>{InstanceCommand::Show, InstanceCommand::Say, InstanceCommand::Quit}));
}

// A clock that started where no session bus was (or before the bus came)
// holds only the lock: a start that sees the bus must still find it.
TEST_F(SingleInstanceTest, AClockWithoutTheBusIsFoundThroughItsLock)
{
    LocalInstance clock(FFolder.path(), QStringLiteral("horalia"));
    ASSERT_TRUE(clock.claim());
    Record(clock);
    EXPECT_EQ(StartLater(InstanceCommand::Say), SingleInstance::Role::HandedOver);
    EXPECT_EQ(Received, std::vector<InstanceCommand>{InstanceCommand::Say});
}

// Whatever arrives on the local socket, only a whole line naming one of the
// three commands reaches the clock, and a caller that sends junk or hangs up
// early does not stop it serving the next one.
TEST_F(SingleInstanceTest, OnlyACommandOnTheSocketReachesTheClock)
{
    LocalInstance clock(FFolder.path(), QStringLiteral("horalia"));
    ASSERT_TRUE(clock.claim());
    Record(clock);
    EXPECT_EQ(QFile::permissions(clock.socketPath()) & 0x0077, 0) << "only this user may connect";

    // Sends the bytes, then reads until the clock hangs up.
    const auto exchange = [&](const QByteArray& request) {
        auto reply = std::async(std::launch::async, [&] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(clock.socketPath());
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            QByteArray answer;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
                char buffer[64];
                ssize_t got;
                while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, int(got));
            } else {
                answer = "no connection";
            }
            ::close(fd);
            return answer;
        });
        while (reply.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        return reply.get();
    };
    const char* refused[] = {"", "sa", "frob\n", "say and more, much more than a command\n", "quit now\n"};
    for (const char* request : refused)
        EXPECT_EQ(exchange(request), QByteArray()) << request;
    EXPECT_TRUE(Received.empty());
    EXPECT_EQ(exchange(" say \n"), QByteArray("ok\n"));
    EXPECT_EQ(Received, std::vector<InstanceCommand>{InstanceCommand::Say});
}

// A clock that is hung must not be joined by a second one: the later start
// gives up when its patience runs out.
TEST_F(SingleInstanceTest, AClockThatDoesNotAnswerIsNotJoinedByASecond)
{
    const auto clock = NewInstance();
    ASSERT_EQ(clock->start(InstanceCommand::Show), SingleInstance::Role::Clock);
    EXPECT_EQ(StartLater(InstanceCommand::Say, 300ms, false), SingleInstance::Role::Unanswered);
}

// Whatever a caller on the bus sends, only the three commands reach the clock.
TEST_F(SingleInstanceTest, AnUnknownActionOnTheBusIsRefused)
{
    const auto clock = NewInstance();
    ASSERT_EQ(clock->start(InstanceCommand::Show), SingleInstance::Role::Clock);
    Record(*clock);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, QStringLiteral("/org/example/HoraliaTest"),
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("ActivateAction"));
    call << QStringLiteral("format-disk") << QVariantList() << QVariantMap();
    auto reply = std::async(std::launch::async, [&] {
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
        const QDBusMessage answer = caller.call(call, QDBus::Block, 5000);
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
        return answer;
    });
    while (reply.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    const QDBusMessage answer = reply.get();
    EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(answer.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_TRUE(Received.empty());
}

// Refuses every call, as a program that holds the clock's name by mistake
// (or a clock of a broken build) would.
class RefusingOwner : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        ++Calls;
        connection.send(message.createErrorReply(QStringLiteral("org.example.Broken"), QStringLiteral("no")));
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }
    int Calls = 0;
};

// A start, while this thread serves whoever answers on the bus.
template <class Start>
SingleInstance::Role Serving(Start start)
{
    auto later = std::async(std::launch::async, start);
    while (later.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return later.get();
}

// One that answers every command with an error is asked a few times, not
// fifty times a second for the whole patience; neither start becomes a clock.
TEST_F(SingleInstanceTest, AnOwnerThatRefusesIsAskedAFewTimes)
{
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("refusing"));
    RefusingOwner refusing;
    ASSERT_TRUE(owner.registerVirtualObject(SessionBusInstance::objectPath(Service), &refusing));
    ASSERT_TRUE(owner.registerService(Service));
    for (const bool claim : {true, false}) {
        refusing.Calls = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        const SingleInstance::Role role = Serving([&] {
            const auto later = NewInstance();
            return claim ? later->start(InstanceCommand::Say) : later->handOver(InstanceCommand::Say);
        });
        EXPECT_EQ(role, SingleInstance::Role::Refused) << (claim ? "start" : "handOver");
        EXPECT_EQ(refusing.Calls, SingleInstance::MaxRefusals);
        EXPECT_LT(elapsed.elapsed(), 2000);
    }
    owner.unregisterService(Service);
    QDBusConnection::disconnectFromBus(QStringLiteral("refusing"));
}

// Without a command to hand over to, a start must learn that no clock runs
// (and go on to be one) without claiming anything on the way.
TEST_F(SingleInstanceTest, HandOverClaimsNothing)
{
    EXPECT_EQ(NewInstance()->handOver(InstanceCommand::Say, 300ms), SingleInstance::Role::NoClock);
    const auto clock = NewInstance();
    ASSERT_EQ(clock->start(InstanceCommand::Show), SingleInstance::Role::Clock);
    EXPECT_TRUE(clock->isExclusive());
    Record(*clock);
    EXPECT_EQ(Serving([&] { return NewInstance()->handOver(InstanceCommand::Say); }), SingleInstance::Role::HandedOver);
    QCoreApplication::processEvents();
    EXPECT_EQ(Received, std::vector<InstanceCommand>{InstanceCommand::Say});
}

// Connects as many times as it can to the socket and keeps the connections
// open, saying nothing, until it is killed: a child process, so that its
// files do not count against the clock's.
pid_t Flood(const QString& socketPath, int connections)
{
    const QByteArray path = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    for (int i = 0; i < connections; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::close(fd);
    }
    for (;;)
        ::pause();
}

// A command from another process, tried until it is taken or the time is up.
pid_t SendFromChild(const LocalInstance& clock, InstanceCommand command, int timeoutMs)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        if (clock.send(command, timeoutMs - int(elapsed.elapsed())))
            ::_exit(0);
        ::usleep(20000);
    }
    ::_exit(1);
}

double CpuSeconds()
{
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// Serves for a while; the CPU time it took.
double ServeFor(std::chrono::milliseconds time)
{
    const double before = CpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
    return CpuSeconds() - before;
}

// A thousand connections that say nothing (a broken or hostile program of
// the same user), with the clock's files to spare and with none left: the
// clock neither spins nor stops answering; a real command still gets through.
TEST_F(SingleInstanceTest, AFloodOfSilentCallersDoesNotJamTheSocket)
{
    for (const bool outOfFiles : {false, true}) {
        SCOPED_TRACE(outOfFiles ? "out of files" : "files to spare");
        Received.clear();
        LocalInstance clock(FFolder.path(), QStringLiteral("horalia"));
        ASSERT_TRUE(clock.claim());
        Record(clock);
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        const pid_t flood = Flood(clock.socketPath(), 1000);
        if (outOfFiles) {
            // A few files more than are open now: accept() soon fails with EMFILE.
            int highest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::close(highest);
            rlimit tight = saved;
            tight.rlim_cur = rlim_t(highest + 3);
            ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        }
        EXPECT_LT(ServeFor(1500ms), 0.5) << "the clock spins on callers it cannot serve";
        if (outOfFiles)
            ::setrlimit(RLIMIT_NOFILE, &saved);
        const pid_t caller = SendFromChild(clock, InstanceCommand::Say, 5000);
        int status = -1;
        QElapsedTimer elapsed;
        elapsed.start();
        while (::waitpid(caller, &status, WNOHANG) == 0 && elapsed.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the command was not taken in 5 s";
        QCoreApplication::processEvents();
        EXPECT_EQ(Received, std::vector<InstanceCommand>{InstanceCommand::Say});
        ::kill(flood, SIGKILL);
        ::waitpid(flood, nullptr, 0);
    }
}

// A clock too busy to take callers, whose socket's queue is full: the
// command waits for room asleep, not trying again and again on the CPU, and
// gives up when its time is up.
TEST_F(SingleInstanceTest, ACommandWaitsForAFullQueueWithoutSpinning)
{
    LocalInstance clock(FFolder.path(), QStringLiteral("horalia"));
    ASSERT_TRUE(clock.claim());
    Record(clock);
    // Not served: the queue holds these, and no more.
    const pid_t flood = Flood(clock.socketPath(), 1000);
    QThread::msleep(300);
    const pid_t caller = ::fork();
    if (caller == 0)
        ::_exit(clock.send(InstanceCommand::Say, 1000) ? 0 : 1);
    int status = -1;
    rusage used{};
    ASSERT_EQ(::wait4(caller, &status, 0, &used), caller);
    const double cpu = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec)
                       + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 0.2) << "seconds of CPU in a wait of one second";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "taken though nobody served";
    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
}

// A caller that connects and says nothing is hung up on after about a second.
TEST_F(SingleInstanceTest, ASilentCallerIsHungUpOn)
{
    LocalInstance clock(FFolder.path(), QStringLiteral("horalia"));
    ASSERT_TRUE(clock.claim());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(clock.socketPath());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QElapsedTimer elapsed;
    elapsed.start();
    char byte;
    ssize_t got = -1;
    while (elapsed.elapsed() < 5000 && (got = ::recv(fd, &byte, 1, 0)) < 0 && errno == EAGAIN)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(got, 0) << "still connected";
    EXPECT_NEAR(double(elapsed.elapsed()), LocalInstance::CallerTimeoutMs, 500);
    ::close(fd);
}

// Restores the environment variables it was given when it goes.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            FSaved.emplace_back(name, qgetenv(name));
    }
    ~SavedEnvironment()
    {
        for (const auto& [name, value] : FSaved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    std::vector<std::pair<const char*, QByteArray>> FSaved;
};

// The lock and the socket decide which clock runs: a folder that another
// user could reach into would let them stop the clock or take its place.
// Without a runtime folder the lock goes into the user's own cache folder,
// never into a name in the shared temporary folder that anyone could take.
TEST(LocalInstanceFolderTest, OnlyAFolderOfThisUsersOwnHoldsTheLock)
{
    const SavedEnvironment saved{"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    QTemporaryDir temp;
    const QString cache = temp.filePath(QStringLiteral("cache"));
    const QString own = cache + QStringLiteral("/horalia");
    const auto chmod = [](const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); };

    const QString shared = temp.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    chmod(shared, 0755);

    qputenv("XDG_RUNTIME_DIR", temp.path().toLocal8Bit());
    EXPECT_EQ(LocalInstance::runtimeFolder(), temp.path()) << "a private runtime folder is used as it is";

    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
    EXPECT_EQ(LocalInstance::runtimeFolder(), own) << "one that others may read is passed over for one of our own";
    EXPECT_EQ(QFile::permissions(own) & 0x0077, 0) << "made for this user alone";

    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(LocalInstance::runtimeFolder(), own) << "the same without a runtime folder";

    qunsetenv("XDG_CACHE_HOME");
    qputenv("HOME", temp.path().toLocal8Bit());
    EXPECT_EQ(LocalInstance::runtimeFolder(), temp.filePath(QStringLiteral(".cache/horalia")))
        << "the cache folder's default place in the home folder";
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());

    chmod(own, 0777);
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString()) << "a folder open to others is refused";

    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(temp.path(), own));
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString()) << "a link planted in its place is refused";
    ASSERT_TRUE(QFile::remove(own));

    // A shared cache folder: whoever came first could own the name.
    chmod(cache, 01777);
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString()) << "a cache folder open to others is refused";
    chmod(cache, 0700);
}

// Another account that made the folder first: it is refused, and the user
// is not handed a lock that the other account could take away.
TEST(LocalInstanceFolderTest, AnotherUsersFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second account";
    const uid_t other = 65534; // nobody, on every Debian system
    const SavedEnvironment saved{"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"};
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir temp;
    const QString cache = temp.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkdir(cache));
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const QString own = cache + QStringLiteral("/horalia");

    // Made by the other account itself, in a moment when the cache folder
    // was open to it.
    ::chmod(QFile::encodeName(cache).constData(), 0777);
    ::chmod(QFile::encodeName(temp.path()).constData(), 0755);
    QProcess made;
    made.start(QStringLiteral("setpriv"),
               {"--reuid=65534", "--regid=65534", "--clear-groups", "mkdir", "-m", "700", own});
    ASSERT_TRUE(made.waitForFinished(5000));
    ASSERT_EQ(made.exitCode(), 0) << made.readAllStandardError().toStdString();
    ::chmod(QFile::encodeName(cache).constData(), 0700);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    ASSERT_EQ(info.st_uid, other);
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString());

    // Given to it afterwards: the same.
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(own));
    ::chmod(QFile::encodeName(own).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), other, other), 0);
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString());
}

// One clock per display: two spellings of one display must not make two.
TEST(LocalInstanceNameTest, EachDisplayHasOneName)
{
    struct Case {
        const char* wayland;
        const char* x11;
        const char* name;
    };
    const Case cases[] = {
        {"", ":0", "horalia-0"},
        {"", ":0.0", "horalia-0"},
        {"", ":1", "horalia-1"},
        {"wayland-0", ":0", "horalia-wayland-0"},
        {"", "", "horalia"},
    };
    for (const Case& c : cases) {
        qputenv("WAYLAND_DISPLAY", c.wayland);
        qputenv("DISPLAY", c.x11);
        EXPECT_EQ(LocalInstance::sessionName().toStdString(), c.name) << c.wayland << " " << c.x11;
    }
}
