#include "SpeechDispatcherService.h"

#include "Descriptor.h"
#include "RealClock.h"

#include <libspeechd.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Usec = uint64_t;

namespace {

// Deadlines are on the kernel's clock: speech-dispatcher answers in real
// time, whatever clock the program is run on.
Usec Now()
{
    return RealClock::NowUsec();
}

Usec UsecOf(std::chrono::milliseconds ms)
{
    return Usec(ms.count()) * 1000;
}

// A caller that waits looks at its stop flag this often.
constexpr std::chrono::milliseconds Slice{100};
// An interrupting message that has not begun by then will not: the output
// module itself does not answer.
constexpr std::chrono::milliseconds InterruptBegins{2000};
// The states of this many of the latest messages are kept.
constexpr size_t KeptMessages = 32;

QByteArray Ssml(const QString& text)
{
    return QByteArray("<speak>") + text.toHtmlEscaped().toUtf8() + "</speak>";
}

// Silence that speech-dispatcher counts as a message being said: espeak-ng
// drops a break with nothing around it, but keeps one between two marks.
QByteArray Silence(std::chrono::milliseconds length)
{
    return QByteArray("<speak><mark name=\"turn\"/><break time=\"") + QByteArray::number(qlonglong(length.count()))
           + "ms\"/><mark name=\"done\"/></speak>";
}

enum class Probe { Answers, Absent, Silent };

// Whether anything listens at the socket and answers a command within the
// time: libspeechd would wait for its first answer for good.
Probe ProbeSocket(const char* path, std::chrono::milliseconds timeout)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path)
        return Probe::Absent;
    std::strcpy(address.sun_path, path);
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return Probe::Absent;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        // A listener whose queue of new connections is full does not answer either.
        return errno == EAGAIN ? Probe::Silent : Probe::Absent;
    static const char command[] = "HISTORY GET CLIENT_ID\r\n";
    char reply[64];
    const bool answered = ::send(socket.fd(), command, sizeof command - 1, MSG_NOSIGNAL) == ssize_t(sizeof command - 1)
                          && WaitFor(socket.fd(), POLLIN, int(timeout.count()))
                          && ::recv(socket.fd(), reply, sizeof reply, 0) > 0;
    return answered ? Probe::Answers : Probe::Silent;
}

// Whether the command libspeechd starts speech-dispatcher with is there to
// run (SPEECHD_CMD, else its own default): a start that fails leaks
// libspeechd's report of it, and one is tried every RetryAfter.
bool StartCommandInstalled()
{
    const QString command = qEnvironmentVariable("SPEECHD_CMD", QStringLiteral("/usr/bin/speech-dispatcher"));
    return !QStandardPaths::findExecutable(command).isEmpty()
           || (command.contains(QLatin1Char('/')) && ::access(QFile::encodeName(command).constData(), X_OK) == 0);
}

// "245-7\r\n245 OK CLIENT ID SENT\r\n": the client's number, or -1.
long ClientIdOf(const char* reply)
{
    if (!reply || std::strlen(reply) < 5 || reply[3] != '-')
        return -1;
    char* end = nullptr;
    const long id = std::strtol(reply + 4, &end, 10);
    return end != reply + 4 ? id : -1;
}

} // namespace

class SpeechDispatcherService::Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(const QString& socketPath)
        : FSocketPath(socketPath.toLocal8Bit())
    {
    }

    void start();
    void stop();

    Outcome speak(const QString& text, Urgency urgency, const std::atomic<bool>& stopRequested);
    Outcome takeTurn(const std::function<std::chrono::milliseconds()>& hold, Urgency urgency,
                     const std::atomic<bool>& stopRequested);
    void endTurn();
    void purge();
    bool answers();
    void prepare(bool startService);

    static void OnEvent(size_t message, size_t client, SPDNotificationType type);

private:
    // libspeechd calls made on the worker; the result is the call's.
    struct Job {
        std::function<int()> run;
        int result = -1;
        bool done = false;
    };
    using JobPtr = std::shared_ptr<Job>;
    struct Message {
        bool begun = false;
        bool over = false; // said to its end, or cancelled
    };
    enum class Until { Begun, Over };

    // Callers, with FLock held.
    JobPtr post(std::function<int()> run);
    bool await(const JobPtr& job, Usec deadline, std::unique_lock<std::mutex>& lock);
    bool quiet() const { return Now() < FQuietUntil; }
    void giveUp();
    bool anythingOutstanding() const;
    Outcome deliver(const QByteArray& ssml, Urgency urgency, const std::atomic<bool>& stopRequested, Until until,
                    bool startService, std::unique_lock<std::mutex>& lock);

    // The worker.
    void run();
    bool connect(bool startService);
    bool configure(SPDConnection* connection);
    void disconnect();
    int say(SPDPriority priority, const QByteArray& ssml, bool startService);
    int cancel();
    int ping();
    void note(int message, SPDNotificationType type);

    static std::mutex& RegistryLock();
    static std::vector<Session*>& Registry();

    const QByteArray FSocketPath;
    std::thread FThread;

    std::mutex FLock;
    std::condition_variable FJobAdded;
    std::condition_variable FChanged;
    std::deque<JobPtr> FJobs;
    bool FQuit = false;
    bool FFinished = false;
    // Set and cleared by the worker.
    SPDConnection* FConnection = nullptr;
    // A duplicate of the connection's socket, which only the worker closes:
    // a caller shuts it down to free the worker from a wait, and so never
    // reaches a number that the system has given to another file.
    int FSocket = -1;
    size_t FClient = 0;
    std::map<int, Message> FMessages;
    Usec FQuietUntil = 0;
    uint64_t FPurges = 0;
    bool FHolding = false;
    bool FPreparing = false;
};

std::mutex& SpeechDispatcherService::Session::RegistryLock()
{
    // Never destroyed: libspeechd's threads may report after static destructors ran.
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<SpeechDispatcherService::Session*>& SpeechDispatcherService::Session::Registry()
{
    static auto* sessions = new std::vector<Session*>;
    return *sessions;
}

void SpeechDispatcherService::Session::start()
{
    FThread = std::thread([self = shared_from_this()] { self->run(); });
}

void SpeechDispatcherService::Session::stop()
{
    std::unique_lock<std::mutex> lock(FLock);
    FQuit = true;
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_RDWR);
    FJobAdded.notify_all();
    FChanged.notify_all();
    // A worker held in libspeechd by a speech-dispatcher that is stopped is
    // left to end by itself: it keeps the session alive till then.
    const bool finished = FChanged.wait_for(lock, AnswerTimeout, [&] { return FFinished; });
    lock.unlock();
    if (finished)
        FThread.join();
    else
        FThread.detach();
}

void SpeechDispatcherService::Session::run()
{
    // libspeechd writes to its socket without MSG_NOSIGNAL: a speech-dispatcher
    // that has gone must not end the program. The thread libspeechd starts for
    // each connection inherits this.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    for (;;) {
        JobPtr job;
        {
            std::unique_lock<std::mutex> lock(FLock);
            FJobAdded.wait(lock, [&] { return FQuit || !FJobs.empty(); });
            if (FQuit)
                break;
            job = FJobs.front();
            FJobs.pop_front();
        }
        int result = -1;
        try {
            result = job->run();
        } catch (...) {
        }
        std::lock_guard<std::mutex> guard(FLock);
        job->result = result;
        job->done = true;
        FChanged.notify_all();
    }
    disconnect();
    std::lock_guard<std::mutex> guard(FLock);
    for (const JobPtr& job : FJobs)
        job->done = true;
    FJobs.clear();
    FFinished = true;
    FChanged.notify_all();
}

SpeechDispatcherService::Session::JobPtr SpeechDispatcherService::Session::post(std::function<int()> run)
{
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    FJobs.push_back(job);
    FJobAdded.notify_one();
    return job;
}

bool SpeechDispatcherService::Session::await(const JobPtr& job, Usec deadline, std::unique_lock<std::mutex>& lock)
{
    while (!job->done) {
        const Usec now = Now();
        if (now >= deadline) {
            giveUp();
            return false;
        }
        FChanged.wait_for(lock, std::min<std::chrono::microseconds>(Slice, std::chrono::microseconds(deadline - now)));
    }
    return true;
}

void SpeechDispatcherService::Session::giveUp()
{
    FQuietUntil = Now() + UsecOf(RetryAfter);
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_RDWR);
    FChanged.notify_all();
}

bool SpeechDispatcherService::Session::anythingOutstanding() const
{
    return FHolding
           || std::any_of(FMessages.begin(), FMessages.end(), [](const auto& entry) { return !entry.second.over; });
}

SpeechService::Outcome SpeechDispatcherService::Session::speak(const QString& text, Urgency urgency,
                                                               const std::atomic<bool>& stopRequested)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (quiet())
        return Outcome::Unavailable;
    return deliver(Ssml(text), urgency, stopRequested, Until::Over, true, lock);
}

SpeechService::Outcome
SpeechDispatcherService::Session::takeTurn(const std::function<std::chrono::milliseconds()>& hold, Urgency urgency,
                                           const std::atomic<bool>& stopRequested)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (quiet())
        return Outcome::Unavailable;
    if (FHolding)
        return Outcome::Done;
    if (!FConnection) {
        const JobPtr job = post([this] { return connect(false) ? 0 : -1; });
        if (!await(job, Now() + UsecOf(2 * AnswerTimeout), lock) || job->result < 0)
            return Outcome::Unavailable;
    }
    // The caller may look its files up meanwhile.
    lock.unlock();
    const auto length = std::clamp(hold(), std::chrono::milliseconds(1), LongestHold);
    lock.lock();
    const Outcome outcome = deliver(Silence(length), urgency, stopRequested, Until::Begun, false, lock);
    if (outcome == Outcome::Done)
        FHolding = true;
    return outcome;
}

void SpeechDispatcherService::Session::endTurn()
{
    std::lock_guard<std::mutex> guard(FLock);
    if (!FHolding)
        return;
    FHolding = false;
    if (!quiet())
        post([this] { return cancel(); });
}

void SpeechDispatcherService::Session::purge()
{
    std::lock_guard<std::mutex> guard(FLock);
    ++FPurges;
    if (FConnection && !quiet() && anythingOutstanding())
        post([this] { return cancel(); });
    FHolding = false;
    FChanged.notify_all();
}

bool SpeechDispatcherService::Session::answers()
{
    std::unique_lock<std::mutex> lock(FLock);
    if (quiet())
        return false;
    const auto firstAnswer = FConnection ? AnswerTimeout : 2 * AnswerTimeout + StartTimeout;
    const JobPtr job = post([this] { return connect(true) ? ping() : -1; });
    return await(job, Now() + UsecOf(firstAnswer), lock) && job->result == 0;
}

void SpeechDispatcherService::Session::prepare(bool startService)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (quiet() || FPreparing || FConnection)
        return;
    FPreparing = true;
    post([this, startService] {
        const bool connected = connect(startService);
        std::lock_guard<std::mutex> guard(FLock);
        FPreparing = false;
        return connected ? 0 : -1;
    });
}

// Sends the message and waits until it has begun or is over. A message that
// the others keep waiting too long interrupts them instead; one that
// speech-dispatcher stops answering about, or drops with the connection, is
// Unavailable, so that the caller plays its recordings.
SpeechService::Outcome SpeechDispatcherService::Session::deliver(const QByteArray& ssml, Urgency urgency,
                                                                 const std::atomic<bool>& stopRequested, Until until,
                                                                 bool startService, std::unique_lock<std::mutex>& lock)
{
    const uint64_t purges = FPurges;
    if (stopRequested.load())
        return Outcome::Stopped;
    // Without a connection, the socket is first asked whether anything answers there.
    auto firstAnswer = FConnection ? AnswerTimeout : 2 * AnswerTimeout;
    if (!FConnection && startService)
        firstAnswer += StartTimeout;
    JobPtr job = post([this, ssml, startService] { return say(SPD_MESSAGE, ssml, startService); });
    if (!await(job, Now() + UsecOf(firstAnswer), lock) || job->result < 0)
        return Outcome::Unavailable;
    int message = job->result;

    const Usec patience = UsecOf(urgency == Urgency::Alarm ? AlarmWait : LongestWait);
    const Usec sent = Now();
    Usec interruptedAt = 0;
    Usec nextLook = sent + UsecOf(LivenessInterval);
    for (;;) {
        const auto found = FMessages.find(message);
        if (found == FMessages.end())
            return Outcome::Unavailable; // the connection has gone, and its messages with it
        const Message state = found->second;
        if (until == Until::Begun ? state.begun || state.over : state.over) {
            if (until == Until::Over)
                FMessages.erase(found);
            return Outcome::Done;
        }
        if (FPurges != purges)
            return Outcome::Stopped;
        if (stopRequested.load()) {
            post([this] { return cancel(); });
            return Outcome::Stopped;
        }
        const Usec now = Now();
        if (!state.begun && interruptedAt == 0 && now - sent >= patience) {
            job = post([this, ssml] {
                cancel();
                return say(SPD_IMPORTANT, ssml, false);
            });
            if (!await(job, now + UsecOf(AnswerTimeout), lock) || job->result < 0)
                return Outcome::Unavailable;
            message = job->result;
            interruptedAt = Now();
            continue;
        }
        if (!state.begun && interruptedAt != 0 && now - interruptedAt >= UsecOf(InterruptBegins))
            return Outcome::Unavailable;
        if (now >= nextLook) {
            job = post([this] { return ping(); });
            if (!await(job, now + UsecOf(AnswerTimeout), lock) || job->result < 0)
                return Outcome::Unavailable;
            nextLook = Now() + UsecOf(LivenessInterval);
            continue;
        }
        FChanged.wait_for(lock, Slice);
    }
}

bool SpeechDispatcherService::Session::connect(bool startService)
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FConnection)
            return true;
        if (quiet() || FQuit)
            return false;
    }
    char* error = nullptr;
    SPDConnectionAddress* address = nullptr;
    SPDConnectionAddress given{};
    if (FSocketPath.isEmpty()) {
        address = spd_get_default_address(&error);
        std::free(error);
        error = nullptr;
        if (!address)
            return false;
    } else {
        given.method = SPD_METHOD_UNIX_SOCKET;
        given.unix_socket_name = const_cast<char*>(FSocketPath.constData());
    }
    const SPDConnectionAddress& where = address ? *address : given;

    bool absent = false;
    if (where.method == SPD_METHOD_UNIX_SOCKET) {
        const Probe probe = ProbeSocket(where.unix_socket_name, AnswerTimeout);
        if (probe == Probe::Silent) {
            std::lock_guard<std::mutex> guard(FLock);
            giveUp();
        }
        absent = probe == Probe::Absent;
        if (absent && startService && !StartCommandInstalled()) {
            // Not installed: not looked for again for a while.
            std::lock_guard<std::mutex> guard(FLock);
            FQuietUntil = Now() + UsecOf(RetryAfter);
            startService = false;
        }
        if (probe == Probe::Silent || (absent && !startService)) {
            SPDConnectionAddress__free(address);
            return false;
        }
    }
    SPDConnection* connection =
        spd_open2("horalia", "main", nullptr, SPD_MODE_THREADED, &where, startService && absent ? 1 : 0, &error);
    std::free(error);
    SPDConnectionAddress__free(address);
    if (!connection) {
        // Not installed, or it would not start: not tried again for a while.
        std::lock_guard<std::mutex> guard(FLock);
        FQuietUntil = Now() + UsecOf(RetryAfter);
        return false;
    }
    const int socket = ::fcntl(connection->socket, F_DUPFD_CLOEXEC, 0);
    {
        std::lock_guard<std::mutex> guard(FLock);
        FConnection = connection;
        FSocket = socket;
    }
    if (socket < 0 || !configure(connection)) {
        disconnect();
        return false;
    }
    return true;
}

bool SpeechDispatcherService::Session::configure(SPDConnection* connection)
{
    char* reply = nullptr;
    const int asked = spd_execute_command_with_reply(connection, "HISTORY GET CLIENT_ID", &reply);
    const long client = asked == 0 ? ClientIdOf(reply) : -1;
    std::free(reply);
    if (client < 0)
        return false;
    {
        std::lock_guard<std::mutex> registry(RegistryLock());
        std::lock_guard<std::mutex> guard(FLock);
        FClient = size_t(client);
        Registry().push_back(this);
    }
    connection->callback_begin = &Session::OnEvent;
    connection->callback_end = &Session::OnEvent;
    connection->callback_cancel = &Session::OnEvent;
    // The user's own voice and rate are what speech-dispatcher was set up
    // with; only the language is the clock's.
    return spd_set_notification_on(connection, SPD_BEGIN) == 0 && spd_set_notification_on(connection, SPD_END) == 0
           && spd_set_notification_on(connection, SPD_CANCEL) == 0 && spd_set_data_mode(connection, SPD_DATA_SSML) == 0
           && spd_set_language(connection, "ru") == 0;
}

void SpeechDispatcherService::Session::disconnect()
{
    {
        std::lock_guard<std::mutex> registry(RegistryLock());
        auto& sessions = Registry();
        sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
    }
    SPDConnection* connection;
    int socket;
    {
        std::lock_guard<std::mutex> guard(FLock);
        connection = FConnection;
        socket = FSocket;
        FConnection = nullptr;
        FSocket = -1;
        FMessages.clear();
        FHolding = false;
        FChanged.notify_all();
    }
    // Talks no more to speech-dispatcher: it ends the connection's thread and closes.
    if (connection)
        spd_close(connection);
    if (socket >= 0)
        ::close(socket);
}

int SpeechDispatcherService::Session::say(SPDPriority priority, const QByteArray& ssml, bool startService)
{
    // A connection that speech-dispatcher has ended (it was restarted) is opened anew once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connect(startService))
            return -1;
        const int message = spd_say(FConnection, priority, ssml.constData());
        if (message >= 0) {
            std::lock_guard<std::mutex> guard(FLock);
            FMessages[message]; // its events may have come before its number
            return message;
        }
        disconnect();
    }
    return -1;
}

int SpeechDispatcherService::Session::cancel()
{
    if (!FConnection)
        return 0;
    if (spd_cancel(FConnection) == 0)
        return 0;
    disconnect();
    return -1;
}

int SpeechDispatcherService::Session::ping()
{
    if (!FConnection)
        return -1;
    char* reply = nullptr;
    const int asked = spd_execute_command_with_reply(FConnection, "HISTORY GET CLIENT_ID", &reply);
    std::free(reply);
    if (asked == 0)
        return 0;
    disconnect();
    return -1;
}

// On libspeechd's thread of the connection.
void SpeechDispatcherService::Session::OnEvent(size_t message, size_t client, SPDNotificationType type)
{
    std::lock_guard<std::mutex> registry(RegistryLock());
    for (Session* session : Registry()) {
        if (session->FClient == client)
            session->note(int(message), type);
    }
}

void SpeechDispatcherService::Session::note(int message, SPDNotificationType type)
{
    std::lock_guard<std::mutex> guard(FLock);
    Message& state = FMessages[message];
    if (type == SPD_EVENT_BEGIN)
        state.begun = true;
    else if (type == SPD_EVENT_END || type == SPD_EVENT_CANCEL)
        state.over = true;
    for (auto entry = FMessages.begin(); FMessages.size() > KeptMessages && entry != FMessages.end();)
        entry = entry->second.over ? FMessages.erase(entry) : std::next(entry);
    FChanged.notify_all();
}

SpeechDispatcherService::SpeechDispatcherService(const QString& socketPath)
    : FSession(std::make_shared<Session>(socketPath))
{
    FSession->start();
}

SpeechDispatcherService::~SpeechDispatcherService()
{
    FSession->stop();
}

SpeechService::Outcome SpeechDispatcherService::speak(const QString& text, Urgency urgency,
                                                      const std::atomic<bool>& stopRequested)
{
    return FSession->speak(text, urgency, stopRequested);
}

SpeechService::Outcome SpeechDispatcherService::takeTurn(const std::function<std::chrono::milliseconds()>& hold,
                                                         Urgency urgency, const std::atomic<bool>& stopRequested)
{
    return FSession->takeTurn(hold, urgency, stopRequested);
}

void SpeechDispatcherService::endTurn()
{
    FSession->endTurn();
}

void SpeechDispatcherService::purge()
{
    FSession->purge();
}

bool SpeechDispatcherService::answers()
{
    return FSession->answers();
}

void SpeechDispatcherService::prepare(bool startService)
{
    FSession->prepare(startService);
}
