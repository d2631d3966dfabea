// What the program costs while it waits in the tray: CPU time, wake-ups of
// all its threads and private memory over two minutes with 50 reminder events
// and the alarm set, beside a bare Qt tray program measured the same way at
// the same time, beside the same program with a one-second timer re-armed
// from the clock (what waking every second costs on this machine), and beside
// it with one text field in its hidden window (what the first laid-out text
// costs: the fonts). Each program is measured twice: never opened, as an
// autostarted clock mostly is, and opened once (--show) and minimised into
// the tray again before the measurement. Give --program more than once to
// measure builds side by side (before and after a change). Run it under scripts/with-services.sh for
// a display and a sound server; a notification area is started with trayer
// when it is installed.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Options {
    QStringList programs;
    QString voicelib = QStringLiteral(HORALIA_RUNTIME_DIR "/voicelib");
    QString baseline = QStringLiteral(IDLE_BASELINE_PATH);
    int seconds = 120;
    int events = 50;
    int interval = 0; // cboConstant's item: none, so that nothing is spoken
};

bool ParseOptions(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--seconds") && hasValue)
            options.seconds = args[++i].toInt();
        else if (arg == QLatin1String("--events") && hasValue)
            options.events = args[++i].toInt();
        else if (arg == QLatin1String("--interval") && hasValue)
            options.interval = args[++i].toInt();
        else if (arg == QLatin1String("--program") && hasValue)
            options.programs << QFileInfo(args[++i]).absoluteFilePath();
        else if (arg == QLatin1String("--voicelib") && hasValue)
            options.voicelib = QFileInfo(args[++i]).absoluteFilePath(); // linked from a temporary folder
        else
            return false;
    }
    if (options.programs.isEmpty())
        options.programs << QStringLiteral(HORALIA_RUNTIME_DIR "/horalia");
    return options.seconds > 0 && options.events >= 0 && options.interval >= 0 && options.interval <= 15;
}

// The time spoken as now, hours, minutes; hidden in the tray; popups off;
// the alarm on, twelve hours away so that it does not ring during the run;
// events spread over the day, none with a sound file.
bool WriteSettings(const QString& path, const Options& options)
{
    const QByteArray alarm =
        QDateTime::currentDateTime().addSecs(12 * 3600).toString(QStringLiteral("hh:mm")).toLatin1();
    QByteArray text = "[settings]\r\nconstant=" + QByteArray::number(options.interval)
                      + "\r\npopup=0\r\nalarm=1\r\ntime=" + alarm + "\r\nfile=\r\nwelcome=\r\n";
    const char* slotItems[10] = {"2", "7", "8", "0", "0", "0", "0", "0", "0", "0"};
    for (int slot = 0; slot < 10; ++slot)
        text += "ph" + QByteArray::number(slot) + "=" + slotItems[slot] + "\r\n";
    text += "state=0\r\n\r\n";
    for (int n = 1; n <= options.events; ++n) {
        const int minuteOfDay = (n * 28 + 7) % 1440;
        text += "[event" + QByteArray::number(n) + "]\r\n";
        text += "time=" + QByteArray::number(minuteOfDay / 60) + ":"
                + QByteArray::number(minuteOfDay % 60).rightJustified(2, '0') + ":00\r\n";
        text += "desc=Event " + QByteArray::number(n) + "\r\nfile=\r\n\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

struct Usage {
    double cpuSeconds = 0.0;    // user + system in clock ticks, all threads, exited ones included
    double liveThreadsNs = 0.0; // time on a CPU to the nanosecond, threads alive at the reading
    double mainThreadNs = 0.0;  // the same, the main (window) thread alone
    int threads = 0;
    long rssKiB = 0;
    long rssAnonKiB = 0; // private memory: heap, stacks, anonymous maps
    // The same, by where it lies (the anonymous pages of each mapping in smaps).
    long heapKiB = 0;        // the main heap
    long arenasKiB = 0;      // the C library's heaps of other threads
    long stacksKiB = 0;      // the main thread's and the other threads' stacks
    long libraryDataKiB = 0; // libraries' relocated and written data
    long otherMapsKiB = 0;   // any other anonymous map
};

// The thread stacks the C library maps by default, and the alignment of the
// heaps it keeps for threads other than the first.
constexpr qulonglong ThreadStackBytes = 8ull << 20;
constexpr qulonglong ArenaAlignment = 64ull << 20;

void ReadPrivateMappings(const QString& smapsPath, Usage& usage)
{
    QFile file(smapsPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    long* where = nullptr;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-') && !parts[0].endsWith(':')) {
            const QList<QByteArray> range = parts[0].split('-');
            const qulonglong start = range.value(0).toULongLong(nullptr, 16);
            const qulonglong size = range.value(1).toULongLong(nullptr, 16) - start;
            const QByteArray name = parts.size() > 5 ? parts[5] : QByteArray();
            if (name == "[heap]")
                where = &usage.heapKiB;
            else if (name == "[stack]" || (name.isEmpty() && size == ThreadStackBytes))
                where = &usage.stacksKiB;
            else if (name.startsWith('/'))
                where = &usage.libraryDataKiB;
            else if (name.isEmpty() && start % ArenaAlignment == 0)
                where = &usage.arenasKiB;
            else
                where = &usage.otherMapsKiB;
        } else if (where && parts.size() >= 2 && parts[0] == "Anonymous:") {
            *where += parts[1].toLong();
        }
    }
}

// Voluntary and involuntary context switches of one thread.
qint64 ContextSwitches(const QString& statusPath)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 switches = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.contains("ctxt_switches:"))
            switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return switches;
}

double OnCpuNs(const QString& schedstatPath)
{
    QFile file(schedstatPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    return file.readAll().split(' ').value(0).toDouble();
}

Usage Measure(qint64 pid)
{
    Usage usage;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(proc + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold blanks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    for (const QString& task : QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const double ns = OnCpuNs(proc + QStringLiteral("/task/") + task + QStringLiteral("/schedstat"));
        usage.liveThreadsNs += ns;
        if (task.toLongLong() == pid)
            usage.mainThreadNs = ns;
        ++usage.threads;
    }
    QFile status(proc + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                usage.rssKiB = parts[1].toLong();
            else if (parts.size() >= 2 && parts[0] == "RssAnon:")
                usage.rssAnonKiB = parts[1].toLong();
        }
    }
    ReadPrivateMappings(proc + QStringLiteral("/smaps"), usage);
    return usage;
}

std::unique_ptr<QProcess> Start(const QString& program, const QProcessEnvironment& env,
                                const QStringList& arguments = {})
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    process->waitForStarted();
    return process;
}

// A session bus of its own for each clock: two on one bus (or with one
// runtime folder) would take each other for the instance already running,
// and the second would leave.
std::unique_ptr<QProcess> StartBus(QString& address)
{
    auto bus = std::make_unique<QProcess>();
    bus->start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!bus->waitForStarted() || !bus->waitForReadyRead(5000))
        return nullptr;
    address = QString::fromLatin1(bus->readLine().trimmed());
    return bus;
}

void Stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// CPU time and wake-ups of every thread, summed from readings once a second
// so that a thread that ends between the first and the last reading still
// counts (up to its last second).
struct ThreadTotals {
    QHash<QString, QPair<double, qint64>> last; // per thread: on-CPU ns and context switches
    double cpuNs = 0.0;
    qint64 switches = 0;

    void Read(qint64 pid, bool counting)
    {
        const QString tasks = QStringLiteral("/proc/%1/task/").arg(pid);
        QHash<QString, QPair<double, qint64>> now;
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QPair<double, qint64> reading(OnCpuNs(tasks + task + QStringLiteral("/schedstat")),
                                                ContextSwitches(tasks + task + QStringLiteral("/status")));
            if (counting) {
                const QPair<double, qint64> before = last.value(task, QPair<double, qint64>(0.0, 0));
                cpuNs += reading.first - before.first;
                switches += reading.second - before.second;
            }
            now.insert(task, reading);
        }
        last = now;
    }
};

// One program under measurement, in a folder of its own with the settings.
struct Measured {
    QString name;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QProcess> bus;
    std::unique_ptr<QProcess> process;
    QProcessEnvironment environment;
    bool opened = false; // opened once and hidden again before the measurement
    Usage settled;
    Usage end;
    ThreadTotals threads;
};

bool SetUpFolder(const QString& program, const QString& folder, const Options& options)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("horalia"));
    return QFile::copy(program, copy) && QFile::setPermissions(copy, QFile::permissions(program))
           && QFile::link(options.voicelib, QDir(folder).filePath(QStringLiteral("voicelib")))
           && WriteSettings(QDir(folder).filePath(QStringLiteral("horalia.ini")), options)
           && QDir(folder).mkpath(QStringLiteral("config"));
}

QString Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The program's main window: its X window id while it is shown, or empty.
// The docked icon is a window of the program's name too, but one that the
// window manager does not manage.
QString ShownWindow(const Measured& one)
{
    const QString found =
        Output(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(one.process->processId()), QStringLiteral("--name"), QStringLiteral("^Horalia$")});
    for (const QString& window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (Output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
                .contains(QLatin1String("Normal")))
            return window;
    return QString();
}

// As a user does once: --show from a second start, then minimised into the tray.
bool OpenOnceAndHide(Measured& one)
{
    QProcess show;
    show.setProcessEnvironment(one.environment);
    show.start(QDir(one.folder->path()).filePath(QStringLiteral("horalia")), {QStringLiteral("--show")});
    if (!show.waitForFinished(10000) || show.exitCode() != 0)
        return false;
    QString window;
    for (int attempt = 0; attempt < 100 && window.isEmpty(); ++attempt) {
        QThread::msleep(100);
        window = ShownWindow(one);
    }
    if (window.isEmpty())
        return false;
    // Let it draw its first page, as the user looks at it; a window manager
    // that has not taken the window yet misses a request: asked again.
    QThread::sleep(1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt % 10 == 0)
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window});
        QThread::msleep(100);
        if (ShownWindow(one).isEmpty())
            return true;
    }
    return false;
}

void Print(const Measured& measured, const Usage& bareEnd, int seconds)
{
    const Usage& a = measured.settled;
    const Usage& b = measured.end;
    const ThreadTotals& t = measured.threads;
    // KiB as the kernel counts them; the difference also in MB of 1,000,000 bytes.
    std::printf("%-30s CPU %7.3f ms (main thread %7.3f ms) in the %d s, %.3f ms per second; "
                "%.1f wake-ups a minute; %d threads; RssAnon %ld KiB (%+ld KiB = %+.2f MB beside the bare program), "
                "RSS %.1f MiB\n",
                qPrintable(measured.name), t.cpuNs / 1e6, (b.mainThreadNs - a.mainThreadNs) / 1e6, seconds,
                t.cpuNs / 1e6 / seconds, double(t.switches) * 60.0 / seconds, b.threads, b.rssAnonKiB,
                b.rssAnonKiB - bareEnd.rssAnonKiB, (b.rssAnonKiB - bareEnd.rssAnonKiB) * 1024.0 / 1e6,
                b.rssKiB / 1024.0);
    std::printf("%-30s     private KiB (beside the bare program): heap %ld (%+ld), other threads' heaps %ld (%+ld), "
                "stacks %ld (%+ld), libraries' data %ld (%+ld), other maps %ld (%+ld)\n",
                "", b.heapKiB, b.heapKiB - bareEnd.heapKiB, b.arenasKiB, b.arenasKiB - bareEnd.arenasKiB, b.stacksKiB,
                b.stacksKiB - bareEnd.stacksKiB, b.libraryDataKiB, b.libraryDataKiB - bareEnd.libraryDataKiB,
                b.otherMapsKiB, b.otherMapsKiB - bareEnd.otherMapsKiB);
    // Exited threads (an announcement's play threads) count only here, to the clock tick.
    std::printf("%-30s     %7.0f ms in clock ticks, exited threads included\n", "",
                (b.cpuSeconds - a.cpuSeconds) * 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr,
                     "usage: %s [--seconds N] [--events N] [--interval ITEM] [--program PATH]... [--voicelib DIR]\n",
                     argv[0]);
        return 2;
    }

    std::vector<Measured> measured;
    for (const QString& program : options.programs) {
        if (!QFile::exists(program)) {
            std::fprintf(stderr, "need %s\n", qPrintable(program));
            return 2;
        }
        for (const bool opened : {false, true}) {
            Measured one;
            one.name = opened ? program + QStringLiteral(", opened once") : program;
            one.opened = opened;
            one.folder = std::make_unique<QTemporaryDir>();
            if (!SetUpFolder(program, one.folder->path(), options)) {
                std::fprintf(stderr, "cannot set up %s\n", qPrintable(one.folder->path()));
                return 1;
            }
            measured.push_back(std::move(one));
        }
    }
    Measured bare;
    bare.name = QStringLiteral("bare Qt tray program");
    Measured ticking;
    ticking.name = QStringLiteral("bare, ticking every second");
    Measured texted;
    texted.name = QStringLiteral("bare, one hidden text field");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<QProcess> trayer;
    QString where;
    if (env.contains(QStringLiteral("DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (!trayerPath.isEmpty()) {
            trayer = Start(trayerPath, env);
            QThread::msleep(1000);
            where = QStringLiteral("X display %1 with trayer's notification area")
                        .arg(env.value(QStringLiteral("DISPLAY")));
        } else {
            where =
                QStringLiteral("X display %1 without a notification area").arg(env.value(QStringLiteral("DISPLAY")));
        }
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        where = QStringLiteral("the offscreen platform (no DISPLAY)");
    }
    std::printf("%d s in the tray, interval item %d, %d events, alarm set, on %s; sound server %s\n", options.seconds,
                options.interval, options.events, qPrintable(where),
                env.contains(QStringLiteral("PULSE_SERVER")) ? "running" : "absent (announcements return at once)");
    std::fflush(stdout);

    for (Measured& one : measured) {
        QProcessEnvironment own = env;
        own.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(one.folder->path()).filePath(QStringLiteral("config")));
        // Its own runtime folder too, where the instance socket lives.
        const QString runtime = QDir(one.folder->path()).filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        own.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QString address;
        one.bus = StartBus(address);
        if (!one.bus) {
            std::fprintf(stderr, "cannot start a session bus (dbus-daemon)\n");
            return 1;
        }
        own.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        one.environment = own;
        one.process = Start(QDir(one.folder->path()).filePath(QStringLiteral("horalia")), own);
    }
    bare.process = Start(options.baseline, env);
    ticking.process = Start(options.baseline, env, {QStringLiteral("--tick")});
    measured.push_back(std::move(ticking));
    texted.process = Start(options.baseline, env, {QStringLiteral("--text-field")});
    measured.push_back(std::move(texted));

    // Start-up is not idling: the window opens after the first seconds.
    constexpr int SettleSeconds = 10;
    QThread::sleep(SettleSeconds / 2);
    for (Measured& one : measured)
        if (one.opened && !OpenOnceAndHide(one)) {
            std::fprintf(stderr, "%s: the window could not be opened and hidden again (needs xdotool and a display)\n",
                         qPrintable(one.name));
            return 1;
        }
    QThread::sleep(SettleSeconds / 2);
    std::vector<Measured*> all{&bare};
    for (Measured& one : measured)
        all.push_back(&one);
    for (Measured* one : all) {
        one->settled = Measure(one->process->processId());
        one->threads.Read(one->process->processId(), false);
    }
    for (int second = 0; second < options.seconds; ++second) {
        QThread::sleep(1);
        for (Measured* one : all)
            one->threads.Read(one->process->processId(), true);
    }
    for (Measured* one : all)
        one->end = Measure(one->process->processId());
    bool allRan = bare.process->state() == QProcess::Running;
    for (Measured& one : measured) {
        allRan = allRan && one.process->state() == QProcess::Running;
        Stop(*one.process);
        if (one.bus)
            Stop(*one.bus);
    }
    Stop(*bare.process);
    if (trayer)
        Stop(*trayer);
    if (!allRan) {
        std::fprintf(stderr, "a program ended during the measurement\n");
        return 1;
    }
    for (const Measured& one : measured)
        Print(one, bare.end, options.seconds);
    Print(bare, bare.end, options.seconds);
    return 0;
}
