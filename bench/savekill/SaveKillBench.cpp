// Kills a process with SIGKILL at random moments while it saves the settings
// file over and over, and counts what the file is found to hold afterwards:
// one of the two versions whole, a truncated one, or a mixture. The saver is
// the main window's own save path (the settings and events mapped into a
// TMemIniFile, then UpdateFile); the baseline writes the same bytes in place,
// as a plain truncate-and-write does.
//   savekill_bench [KILLS]    (default 1000)
#include "DateTime.h"
#include "MemIniFile.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two versions of different length, so a cut or a mixture of them is neither.
TMemIniFile Version(const QString& path, int eventCount, int constant)
{
    TMemIniFile ini(path);
    SSettings settings;
    settings.Constant = constant;
    settings.Alarm = true;
    settings.Time = QStringLiteral("07:00");
    settings.File = QStringLiteral("voicelib/будильник.wav");
    SettingsFile::WriteSettings(ini, settings);
    std::vector<SEVENT> events;
    for (int i = 0; i < eventCount; ++i)
        events.push_back({DateTime::EncodeTime(i % 24, i % 60, 0), QStringLiteral("Напоминание номер %1").arg(i),
                          QStringLiteral("voicelib/event%1.wav").arg(i)});
    SettingsFile::WriteEvents(ini, events);
    return ini;
}

void WriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.flush();
        ::fsync(file.handle());
    }
}

struct Outcome {
    int whole = 0;
    int truncated = 0;  // empty, or a strict beginning of a version
    int mixed = 0;
    int killedMidWrite = 0;  // kills that left the dying save's temporary file
    int leftOver = 0;        // other files in the folder after one more save
    double msPerSave = 0;
};

// Saves A and B by turns until killed; the parent picks the moment.
[[noreturn]] void SaveForever(bool atomic, const QString& path, const TMemIniFile& a, const TMemIniFile& b)
{
    for (unsigned n = 0;; ++n) {
        const TMemIniFile& version = n % 2 ? b : a;
        if (atomic)
            version.UpdateFile();
        else
            WriteInPlace(path, version.ToBytes());
    }
}

double MeasureSave(bool atomic, const QString& path, const TMemIniFile& a, const TMemIniFile& b)
{
    constexpr int Saves = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < Saves; ++n) {
        const TMemIniFile& version = n % 2 ? b : a;
        if (atomic)
            version.UpdateFile();
        else
            WriteInPlace(path, version.ToBytes());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Saves;
}

Outcome Run(bool atomic, int kills, std::mt19937& random)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(SettingsLocation::FileName);
    const TMemIniFile a = Version(path, 3, 5);
    const TMemIniFile b = Version(path, 40, 10);
    const QByteArray bytesA = a.ToBytes(), bytesB = b.ToBytes();

    Outcome outcome;
    outcome.msPerSave = MeasureSave(atomic, path, a, b);
    // Kill anywhere within the first few saves after the process is going.
    std::uniform_int_distribution<int> delayUs(0, int(outcome.msPerSave * 4000) + 200);
    for (int kill = 0; kill < kills; ++kill) {
        WriteInPlace(path, bytesA);
        const pid_t child = ::fork();
        if (child == 0)
            SaveForever(atomic, path, a, b);
        ::usleep(useconds_t(delayUs(random)) + 300);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        QFile file(path);
        const QByteArray found = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (found == bytesA || found == bytesB)
            ++outcome.whole;
        else if (bytesA.startsWith(found) || bytesB.startsWith(found))
            ++outcome.truncated;
        else
            ++outcome.mixed;
        const QString dying = QStringLiteral(".%1-").arg(child);
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            if (name.contains(dying))
                ++outcome.killedMidWrite;
    }
    // The next save clears what killed saves left behind.
    if (atomic)
        a.UpdateFile();
    else
        WriteInPlace(path, bytesA);
    outcome.leftOver = int(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size()) - 1;
    return outcome;
}

void Print(const char* name, const Outcome& o)
{
    std::printf("%-28s %8.3f %8d %10d %7d %14d %10d\n", name, o.msPerSave, o.whole, o.truncated, o.mixed,
                o.killedMidWrite, o.leftOver);
}

} // namespace

int main(int argc, char** argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::mt19937 random(20261219);
    std::printf("%d kills each, SIGKILL at a random moment of the saves\n", kills);
    std::printf("%-28s %8s %8s %10s %7s %14s %10s\n", "", "ms/save", "whole", "truncated", "mixed",
                "killed in save", "temp left");
    Print("UpdateFile (atomic)", Run(true, kills, random));
    Print("baseline: write in place", Run(false, kills, random));
    return 0;
}
