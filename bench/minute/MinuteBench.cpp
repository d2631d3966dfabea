// How late the first sample of a minute's announcement comes out of the sink,
// for the real program (its ticks aligned to the wall clock) beside a
// free-running one-second timer started at a random phase, in the same run.
// Give --program more than once to measure builds side by side (before and
// after a change).
//
// Each run starts the programs under libfaketime with a whole-second offset
// that puts their clock at hh:mm:55, so a minute boundary comes five seconds
// later; each records into its own null sink, and the server's reports of
// new streams tell when each opened its stream (before the minute, for a
// program that makes its stream ready ahead). Run it under
// scripts/with-services.sh.
//
// With --speech, each program runs twice more: once with the system's voice,
// through a speech-dispatcher of its own (espeak-ng) that speaks into that
// run's sink, and once with the recordings beside a speech-dispatcher that
// runs, as a screen reader keeps one, with which it takes its turns.
#include "SinkRecorder.h"
#include "StreamWatcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Threshold = 300;   // about -40 dBFS: the lead-in silence is exact zeros
constexpr const char* FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
constexpr const char* BaselineSink = "horalia_bench_free";

struct Options {
    QStringList programs;
    bool speech = false;
    QString voicelib = QStringLiteral(HORALIA_RUNTIME_DIR "/voicelib");
    QString baseline = QStringLiteral(MINUTE_BASELINE_PATH);
    int runs = 100;
};

bool ParseOptions(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--runs") && hasValue)
            options.runs = args[++i].toInt();
        else if (arg == QLatin1String("--program") && hasValue)
            options.programs << QFileInfo(args[++i]).absoluteFilePath();
        else if (arg == QLatin1String("--speech"))
            options.speech = true;
        else if (arg == QLatin1String("--voicelib") && hasValue)
            options.voicelib = QFileInfo(args[++i]).absoluteFilePath();  // linked from a temporary folder
        else
            return false;
    }
    if (options.programs.isEmpty())
        options.programs << QStringLiteral(HORALIA_RUNTIME_DIR "/horalia");
    return options.runs > 0;
}

// Milliseconds from the start of a WAV file to its first sample above the threshold.
double LeadToThresholdMsec(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return 0.0;
    std::vector<short> frames(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(file, frames.data(), info.frames);
    sf_close(file);
    for (size_t i = 0; i < frames.size(); ++i)
        if (std::abs(frames[i]) >= Threshold)
            return double(i / size_t(info.channels)) * 1000.0 / info.samplerate;
    return 0.0;
}

// Delay of the first sample above the threshold after the boundary, in ms;
// NaN when nothing sounds within 2.5 s of it.
double OnsetAfter(const SinkRecorder& recorder, double boundaryMsec)
{
    const auto& samples = recorder.Samples();
    const long from = std::max(0L, recorder.SampleAt(boundaryMsec - 500.0));
    const long to = std::min(long(samples.size()), recorder.SampleAt(boundaryMsec + 2500.0));
    for (long i = from; i < to; ++i)
        if (std::abs(samples[size_t(i)]) >= Threshold)
            return recorder.TimeOfSample(i) - boundaryMsec;
    return std::nan("");
}

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// voice: the key of the voice setting, 1 for the system's.
bool WriteSettings(const QString& path, bool systemVoice)
{
    QByteArray text = "[settings]\r\nconstant=1\r\npopup=0\r\nalarm=0\r\ntime=00:00\r\nfile=\r\nwelcome=\r\n";
    text += QByteArray("voice=") + (systemVoice ? "1" : "0") + "\r\n";
    for (int slot = 0; slot < 10; ++slot)
        text += "ph" + QByteArray::number(slot) + "=" + (slot == 0 ? "2" : "0") + "\r\n";
    text += "state=0\r\n\r\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Each program in a session of its own (runtime folder, no session bus):
// two clocks in one session would make the second hand over and end.
std::unique_ptr<QProcess> StartFaked(const QString& program, const QStringList& args, int offsetSeconds,
                                     const QString& sink, const QString& home, const QString& speechSocket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = QFileInfo(program).absolutePath() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // An address no bus answers at: with none, the bus library would start
    // one for the display (dbus-x11) that every later clock joins.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(FakeTimeLibrary));
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("%1%2").arg(offsetSeconds >= 0 ? "+" : "").arg(offsetSeconds));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SINK"), sink);
    // Only the speech-dispatcher of the run's own, if it has one; never the machine's.
    env.insert(QStringLiteral("SPEECHD_ADDRESS"),
               QStringLiteral("unix_socket:")
                   + (speechSocket.isEmpty() ? runtime + QStringLiteral("/no-speechd") : speechSocket));
    env.insert(QStringLiteral("SPEECHD_CMD"), QStringLiteral("/nonexistent"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, args);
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

void PrintSummary(const char* name, std::vector<double> delays, int runs)
{
    const int missed = runs - int(delays.size());
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) {
        std::printf("%-26s no announcement heard in %d runs\n", name, runs);
        return;
    }
    const auto rank = [&](double p) { return delays[std::min(delays.size() - 1, size_t(std::ceil(p * double(delays.size()))) - 1)]; };
    double sum = 0.0;
    for (double d : delays)
        sum += d;
    std::printf("%-26s n=%2zu missed=%d  min %7.1f  median %7.1f  mean %7.1f  p90 %7.1f  p99 %7.1f  max %7.1f ms\n",
                name, delays.size(), missed, delays.front(), rank(0.5), sum / double(delays.size()), rank(0.9),
                rank(0.99), delays.back());
}

// A speech-dispatcher that speaks into one sink, started for the whole run
// as a desktop keeps one.
std::unique_ptr<QProcess> StartSpeechDispatcher(const QString& folder, const QString& sink)
{
    QDir().mkpath(folder + QStringLiteral("/config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("PULSE_SINK"), sink);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(folder + QStringLiteral("/run.log"));
    process->setStandardErrorFile(folder + QStringLiteral("/run.log"), QIODevice::Append);
    process->start(QStringLiteral("speech-dispatcher"),
                   {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                    QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                    QStringLiteral("--socket-path"), folder + QStringLiteral("/speechd.sock"),
                    QStringLiteral("--log-level"), QStringLiteral("2"), QStringLiteral("--log-dir"), folder});
    if (!process->waitForStarted())
        return nullptr;
    for (int tries = 0; tries < 200 && !QFile::exists(folder + QStringLiteral("/speechd.sock")); ++tries)
        QThread::msleep(50);
    return process;
}

// One program that the run starts at every boundary, and what it did.
struct Subject {
    std::string name;
    QString program;
    QStringList args;
    QString sink;
    QString module;   // the null sink loaded for it; empty for the test sink
    QString speechSocket;     // its speech-dispatcher's, when it has one
    bool synthesised = false; // the first sound is the synthesiser's, not the file's
    std::unique_ptr<QProcess> dispatcher;
    std::unique_ptr<SinkRecorder> recorder;
    std::vector<double> firstSample, opened;
};

// A copy of a build of the program in a folder of its own, so that the
// settings file and voicelib resolve beside it.
QString InstallCopy(const QString& built, const QString& voicelib, const QString& folder, bool systemVoice)
{
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/horalia");
    if (!QFile::copy(built, program) || !QFile::setPermissions(program, QFile::permissions(built))
        || !QFile::link(voicelib, folder + QStringLiteral("/voicelib"))
        || !WriteSettings(folder + QStringLiteral("/horalia.ini"), systemVoice))
        return QString();
    return program;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--program PATH]... [--voicelib DIR] [--speech]\n", argv[0]);
        return 2;
    }
    const QString sink = qEnvironmentVariable("HORALIA_TEST_SINK");
    if (sink.isEmpty() || qEnvironmentVariable("PULSE_SERVER").isEmpty()) {
        std::fprintf(stderr, "run under scripts/with-services.sh: it provides the sound server and its null sink\n");
        return 2;
    }
    if (!QFile::exists(QString::fromLatin1(FakeTimeLibrary))) {
        std::fprintf(stderr, "libfaketime is missing (%s)\n", FakeTimeLibrary);
        return 2;
    }
    const QString file = options.voicelib + QStringLiteral("/now.wav");
    for (const QString& needed : options.programs + QStringList{file}) {
        if (!QFile::exists(needed)) {
            std::fprintf(stderr, "need %s\n", qPrintable(needed));
            return 2;
        }
    }

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    const QString home = dir.filePath(QStringLiteral("config"));
    std::vector<Subject> subjects;
    const auto addSubject = [&](std::string name, QString program, QStringList args, QString subjectSink) {
        Subject subject;
        subject.name = std::move(name);
        subject.program = std::move(program);
        subject.args = std::move(args);
        subject.sink = std::move(subjectSink);
        subjects.push_back(std::move(subject));
        return &subjects.back();
    };
    subjects.reserve(size_t(options.programs.size()) * 3 + 1);
    for (int index = 0; index < options.programs.size(); ++index) {
        const bool alone = options.programs.size() == 1;
        const std::string name = alone ? "horalia (aligned ticker)" : "horalia " + std::to_string(index + 1);
        if (!alone)
            std::printf("%s is %s\n", name.c_str(), qPrintable(options.programs[index]));
        const QString folder = dir.filePath(QStringLiteral("program%1").arg(index + 1));
        addSubject(name, InstallCopy(options.programs[index], options.voicelib, folder, false), {},
                   index == 0 ? sink : QStringLiteral("horalia_bench_program%1").arg(index + 1));
        if (!options.speech)
            continue;
        for (const bool systemVoice : {true, false}) {
            const QString tag = QStringLiteral("%1%2").arg(systemVoice ? "speech" : "beside").arg(index + 1);
            Subject* subject = addSubject(
                (alone ? std::string("horalia") : name) + (systemVoice ? ", system voice" : ", beside speechd"),
                InstallCopy(options.programs[index], options.voicelib, dir.filePath(tag), systemVoice), {},
                QStringLiteral("horalia_bench_") + tag);
            subject->synthesised = systemVoice;
            subject->speechSocket = dir.filePath(tag + QStringLiteral("-speechd/speechd.sock"));
        }
    }
    addSubject("free-running 1 s QTimer", options.baseline, {file}, QString::fromLatin1(BaselineSink));
    for (Subject& subject : subjects) {
        if (subject.program.isEmpty()) {
            std::fprintf(stderr, "cannot set up %s\n", qPrintable(dir.path()));
            return 1;
        }
        if (subject.sink != sink)
            subject.module = RunTool(QStringLiteral("pactl"),
                                     {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=%1").arg(subject.sink), QStringLiteral("norewinds=1")});
        subject.recorder = std::make_unique<SinkRecorder>(subject.sink);
        QString error;
        if (!subject.recorder->Start(error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (!subject.speechSocket.isEmpty()) {
            subject.dispatcher = StartSpeechDispatcher(QFileInfo(subject.speechSocket).path(), subject.sink);
            if (!subject.dispatcher || !QFile::exists(subject.speechSocket)) {
                std::fprintf(stderr, "cannot start speech-dispatcher for %s\n", subject.name.c_str());
                return 1;
            }
        }
    }
    StreamWatcher streams;
    if (!streams.Start()) {
        std::fprintf(stderr, "cannot run pactl subscribe\n");
        return 1;
    }

    std::printf("%d runs, one minute boundary each; file %s\n", options.runs, qPrintable(file));
    std::vector<double> boundaries;
    for (int run = 0; run < options.runs; ++run) {
        const qint64 realNow = QDateTime::currentMSecsSinceEpoch();
        const int offset = 55 - int((realNow / 1000) % 60);
        const qint64 fakeNow = realNow + qint64(offset) * 1000;
        const qint64 boundary = (fakeNow / 60000 + 1) * 60000 - qint64(offset) * 1000;

        std::vector<std::unique_ptr<QProcess>> running;
        for (const Subject& subject : subjects)
            running.push_back(
                StartFaked(subject.program, subject.args, offset, subject.sink, home, subject.speechSocket));
        while (QDateTime::currentMSecsSinceEpoch() < boundary + 2500)
            QThread::msleep(50);
        for (auto& process : running)
            Stop(*process);
        boundaries.push_back(double(boundary));
        std::printf("run %3d done\n", run + 1);
        std::fflush(stdout);
    }
    for (Subject& subject : subjects) {
        subject.recorder->Stop();
        if (subject.dispatcher)
            Stop(*subject.dispatcher);
    }
    streams.Stop();
    for (const Subject& subject : subjects) {
        if (!subject.module.isEmpty())
            RunTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), subject.module});
    }

    const double lead = LeadToThresholdMsec(file);
    std::printf("\nms after the minute: until the stream opened (negative: opened ahead), and until the first\n"
                "sample came out of the sink (%.1f ms of the file's own soft start taken off; nothing taken off\n"
                "the synthesiser's)\nrun ",
                lead);
    for (const Subject& subject : subjects)
        std::printf("  %26s: opened  sample", subject.name.c_str());
    std::printf("\n");
    for (size_t run = 0; run < boundaries.size(); ++run) {
        const double b = boundaries[run];
        std::printf("%3zu ", run + 1);
        for (Subject& subject : subjects) {
            const double sample = OnsetAfter(*subject.recorder, b) - (subject.synthesised ? 0.0 : lead);
            const double opened = streams.FirstOpenedBetween(subject.sink, b - 1500.0, b + 2500.0) - b;
            std::printf("  %34.1f %7.1f", opened, sample);
            if (!std::isnan(sample))
                subject.firstSample.push_back(sample);
            if (!std::isnan(opened))
                subject.opened.push_back(opened);
        }
        std::printf("\n");
    }
    std::printf("\nfirst sample out of the sink:\n");
    for (const Subject& subject : subjects)
        PrintSummary(subject.name.c_str(), subject.firstSample, options.runs);
    std::printf("stream opened by the sound service:\n");
    for (const Subject& subject : subjects)
        PrintSummary(subject.name.c_str(), subject.opened, options.runs);
    std::printf("sink clock drift over the recording (ms):");
    for (const Subject& subject : subjects)
        std::printf("  %s %.2f", subject.name.c_str(), subject.recorder->DriftMsec());
    std::printf("\n");
    return 0;
}
