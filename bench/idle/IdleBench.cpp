// What the program costs while it waits in the tray: CPU time and resident
// memory over three minutes with an interval of one minute and 50 reminder
// events, beside a bare Qt tray program measured the same way at the same
// time. Run it under scripts/with-services.sh for a display and a sound
// server; a notification area is started with trayer when it is installed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

struct Options {
    QString program = QStringLiteral(HORALIA_RUNTIME_DIR "/horalia");
    QString voicelib = QStringLiteral(HORALIA_RUNTIME_DIR "/voicelib");
    QString baseline = QStringLiteral(IDLE_BASELINE_PATH);
    int seconds = 180;
    int events = 50;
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
        else if (arg == QLatin1String("--program") && hasValue)
            options.program = QFileInfo(args[++i]).absoluteFilePath();
        else if (arg == QLatin1String("--voicelib") && hasValue)
            options.voicelib = QFileInfo(args[++i]).absoluteFilePath();  // linked from a temporary folder
        else
            return false;
    }
    return options.seconds > 0 && options.events >= 0;
}

// Interval "1 мин", the time spoken as now, hours, minutes; hidden in the
// tray; events spread over the day, none without a description.
bool WriteSettings(const QString& path, int events)
{
    QByteArray text = "[settings]\r\nconstant=1\r\npopup=0\r\nalarm=0\r\ntime=00:00\r\nfile=\r\nwelcome=\r\n";
    const char* slotItems[10] = {"2", "7", "8", "0", "0", "0", "0", "0", "0", "0"};
    for (int slot = 0; slot < 10; ++slot)
        text += "ph" + QByteArray::number(slot) + "=" + slotItems[slot] + "\r\n";
    text += "state=0\r\n\r\n";
    for (int n = 1; n <= events; ++n) {
        const int minuteOfDay = (n * 28 + 7) % 1440;
        text += "[event" + QByteArray::number(n) + "]\r\n";
        text += "time=" + QByteArray::number(minuteOfDay / 60) + ":" + QByteArray::number(minuteOfDay % 60).rightJustified(2, '0') + ":00\r\n";
        text += "desc=Event " + QByteArray::number(n) + "\r\nfile=\r\n\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

struct Usage {
    double cpuSeconds = 0.0;   // user + system, all threads, exited ones included
    long rssKiB = 0;
    long peakRssKiB = 0;
};

Usage Measure(qint64 pid)
{
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold blanks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                usage.rssKiB = parts[1].toLong();
            else if (parts.size() >= 2 && parts[0] == "VmHWM:")
                usage.peakRssKiB = parts[1].toLong();
        }
    }
    return usage;
}

std::unique_ptr<QProcess> Start(const QString& program, const QProcessEnvironment& env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, {});
    process->waitForStarted();
    return process;
}

void Stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

void Print(const char* name, const Usage& settled, const Usage& end, int seconds)
{
    const double window = end.cpuSeconds - settled.cpuSeconds;
    std::printf("%-22s CPU %6.2f s in all, %6.2f s over the %d s (%5.2f %% of a core); "
                "RSS %6.1f MiB at the end, peak %6.1f MiB\n",
                name, end.cpuSeconds, window, seconds, 100.0 * window / seconds, end.rssKiB / 1024.0,
                end.peakRssKiB / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr, "usage: %s [--seconds N] [--events N] [--program PATH] [--voicelib DIR]\n", argv[0]);
        return 2;
    }
    if (!QFile::exists(options.program)) {
        std::fprintf(stderr, "need %s\n", qPrintable(options.program));
        return 2;
    }

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("horalia"));
    if (!QFile::copy(options.program, program)
        || !QFile::setPermissions(program, QFile::permissions(options.program))
        || !QFile::link(options.voicelib, dir.filePath(QStringLiteral("voicelib")))
        || !WriteSettings(dir.filePath(QStringLiteral("horalia.ini")), options.events)) {
        std::fprintf(stderr, "cannot set up %s\n", qPrintable(dir.path()));
        return 1;
    }
    QDir(dir.path()).mkpath(QStringLiteral("config"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    std::unique_ptr<QProcess> trayer;
    QString where;
    if (env.contains(QStringLiteral("DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (!trayerPath.isEmpty()) {
            trayer = Start(trayerPath, env);
            QThread::msleep(1000);
            where = QStringLiteral("X display %1 with trayer's notification area").arg(env.value(QStringLiteral("DISPLAY")));
        } else {
            where = QStringLiteral("X display %1 without a notification area").arg(env.value(QStringLiteral("DISPLAY")));
        }
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        where = QStringLiteral("the offscreen platform (no DISPLAY)");
    }
    std::printf("%d s in the tray, interval 1 min, %d events, on %s; sound server %s\n", options.seconds,
                options.events, qPrintable(where),
                env.contains(QStringLiteral("PULSE_SERVER")) ? "running" : "absent (announcements return at once)");
    std::fflush(stdout);

    auto horalia = Start(program, env);
    auto bare = Start(options.baseline, env);
    // Start-up is not idling: the window opens after the first seconds.
    constexpr int SettleSeconds = 10;
    QThread::sleep(SettleSeconds);
    const Usage horaliaSettled = Measure(horalia->processId());
    const Usage bareSettled = Measure(bare->processId());
    QThread::sleep(options.seconds);
    const Usage horaliaEnd = Measure(horalia->processId());
    const Usage bareEnd = Measure(bare->processId());
    const bool bothRan = horalia->state() == QProcess::Running && bare->state() == QProcess::Running;
    Stop(*horalia);
    Stop(*bare);
    if (trayer)
        Stop(*trayer);
    if (!bothRan) {
        std::fprintf(stderr, "a program ended during the measurement\n");
        return 1;
    }
    Print("horalia", horaliaSettled, horaliaEnd, options.seconds);
    Print("bare Qt tray program", bareSettled, bareEnd, options.seconds);
    return 0;
}
