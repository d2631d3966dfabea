// How late the first sample of a minute's announcement comes out of the sink,
// for the real program (its ticks aligned to the wall clock) beside a
// free-running one-second timer started at a random phase, in the same run.
//
// Each run starts both programs under libfaketime with a whole-second offset
// that puts their clock at hh:mm:50, so a minute boundary comes ten seconds
// later; both record into their own null sink, and the server's reports of
// new streams tell how much of the delay comes before the sound service's
// lead-in of silence. Run it under
// scripts/with-services.sh.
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
    QString program = QStringLiteral(HORALIA_RUNTIME_DIR "/horalia");
    QString voicelib = QStringLiteral(HORALIA_RUNTIME_DIR "/voicelib");
    QString baseline = QStringLiteral(MINUTE_BASELINE_PATH);
    int runs = 20;
};

bool ParseOptions(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--runs") && hasValue)
            options.runs = args[++i].toInt();
        else if (arg == QLatin1String("--program") && hasValue)
            options.program = QFileInfo(args[++i]).absoluteFilePath();
        else if (arg == QLatin1String("--voicelib") && hasValue)
            options.voicelib = QFileInfo(args[++i]).absoluteFilePath();  // linked from a temporary folder
        else
            return false;
    }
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

bool WriteSettings(const QString& path)
{
    QByteArray text = "[settings]\r\nconstant=1\r\npopup=0\r\nalarm=0\r\ntime=00:00\r\nfile=\r\nwelcome=\r\n";
    for (int slot = 0; slot < 10; ++slot)
        text += "ph" + QByteArray::number(slot) + "=" + (slot == 0 ? "2" : "0") + "\r\n";
    text += "state=0\r\n\r\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

std::unique_ptr<QProcess> StartFaked(const QString& program, const QStringList& args, int offsetSeconds,
                                     const QString& sink, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(FakeTimeLibrary));
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("%1%2").arg(offsetSeconds >= 0 ? "+" : "").arg(offsetSeconds));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SINK"), sink);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--program PATH] [--voicelib DIR]\n", argv[0]);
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
    if (!QFile::exists(options.program) || !QFile::exists(file)) {
        std::fprintf(stderr, "need %s and %s\n", qPrintable(options.program), qPrintable(file));
        return 2;
    }

    // A copy, so that the settings file and voicelib resolve beside it.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("horalia"));
    if (!QFile::copy(options.program, program)
        || !QFile::setPermissions(program, QFile::permissions(options.program))
        || !QFile::link(options.voicelib, dir.filePath(QStringLiteral("voicelib")))
        || !WriteSettings(dir.filePath(QStringLiteral("horalia.ini")))) {
        std::fprintf(stderr, "cannot set up %s\n", qPrintable(dir.path()));
        return 1;
    }
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    const QString home = dir.filePath(QStringLiteral("config"));

    const QString module = RunTool(QStringLiteral("pactl"),
                                   {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                    QStringLiteral("sink_name=%1").arg(QLatin1String(BaselineSink)),
                                    QStringLiteral("norewinds=1")});
    SinkRecorder programRecorder(sink);
    SinkRecorder baselineRecorder(QString::fromLatin1(BaselineSink));
    QString error;
    if (!programRecorder.Start(error) || !baselineRecorder.Start(error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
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
        const int offset = 50 - int((realNow / 1000) % 60);
        const qint64 fakeNow = realNow + qint64(offset) * 1000;
        const qint64 boundary = (fakeNow / 60000 + 1) * 60000 - qint64(offset) * 1000;

        auto horalia = StartFaked(program, {}, offset, sink, home);
        auto baseline = StartFaked(options.baseline, {file}, offset, QString::fromLatin1(BaselineSink), home);
        while (QDateTime::currentMSecsSinceEpoch() < boundary + 3000)
            QThread::msleep(50);
        Stop(*horalia);
        Stop(*baseline);
        boundaries.push_back(double(boundary));
        std::printf("run %2d done\n", run + 1);
        std::fflush(stdout);
    }
    programRecorder.Stop();
    baselineRecorder.Stop();
    streams.Stop();
    RunTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});

    const double lead = LeadToThresholdMsec(file);
    const QString baselineSink = QString::fromLatin1(BaselineSink);
    std::vector<double> aligned, freeRunning, alignedOpened, freeRunningOpened;
    std::printf("\nms after the minute: until the stream opened, and until the first sample came out of the sink\n"
                "(%.1f ms of the file's own soft start taken off)\n"
                "run   aligned: opened  sample   free-running: opened  sample\n", lead);
    const auto keep = [](std::vector<double>& list, double value) {
        if (!std::isnan(value))
            list.push_back(value);
    };
    for (size_t run = 0; run < boundaries.size(); ++run) {
        const double b = boundaries[run];
        const double a = OnsetAfter(programRecorder, b) - lead;
        const double f = OnsetAfter(baselineRecorder, b) - lead;
        const double ao = streams.FirstOpenedBetween(sink, b - 500.0, b + 2500.0) - b;
        const double fo = streams.FirstOpenedBetween(baselineSink, b - 500.0, b + 2500.0) - b;
        std::printf("%3zu   %15.1f %7.1f   %20.1f %7.1f\n", run + 1, ao, a, fo, f);
        keep(aligned, a);
        keep(freeRunning, f);
        keep(alignedOpened, ao);
        keep(freeRunningOpened, fo);
    }
    std::printf("\nfirst sample out of the sink:\n");
    PrintSummary("horalia (aligned ticker)", aligned, options.runs);
    PrintSummary("free-running 1 s QTimer", freeRunning, options.runs);
    std::printf("stream opened by the sound service:\n");
    PrintSummary("horalia (aligned ticker)", alignedOpened, options.runs);
    PrintSummary("free-running 1 s QTimer", freeRunningOpened, options.runs);
    std::printf("sink clock drift over the recording: %.2f ms (program sink), %.2f ms (baseline sink)\n",
                programRecorder.DriftMsec(), baselineRecorder.DriftMsec());
    return 0;
}
