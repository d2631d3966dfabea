// One clock per session, in one process: the clock serves on this thread's
// event loop while a later start runs on a thread of its own, as a second
// program would.
#include "LocalInstance.h"
#include "PrivateSessionBus.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The lock and the socket decide which clock runs: a folder that another
// user could reach into would let them stop the clock or take its place.
TEST(LocalInstanceFolderTest, OnlyAFolderOfThisUsersOwnHoldsTheLock)
{
    QTemporaryDir temp;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QString own = temp.filePath(QStringLiteral("horalia-%1").arg(::geteuid()));

    const QString shared = temp.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ::chmod(QFile::encodeName(shared).constData(), 0755);

    qputenv("XDG_RUNTIME_DIR", temp.path().toLocal8Bit());
    EXPECT_EQ(LocalInstance::runtimeFolder(), temp.path()) << "a private runtime folder is used as it is";

    qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
    EXPECT_EQ(LocalInstance::runtimeFolder(), own) << "one that others may read is passed over for one of our own";
    EXPECT_EQ(QFile::permissions(own) & 0x0077, 0) << "made for this user alone";

    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(LocalInstance::runtimeFolder(), own) << "the same without a runtime folder";

    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(own));
    ::chmod(QFile::encodeName(own).constData(), 0777);
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString()) << "a folder open to others is refused";

    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(temp.path(), own));
    EXPECT_EQ(LocalInstance::runtimeFolder(), QString()) << "a link planted in its place is refused";

    qputenv("TMPDIR", savedTemp);
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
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
