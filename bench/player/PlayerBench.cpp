// How long CPlayer::Play keeps the calling (user-interface) thread for a
// ten-entry playlist, beside what the bare minimum of its work costs: one
// thread started and one existence test. The words of the voice library are
// timed as the clock plays them, from the program's folder, with no folder
// of the user's, with one word of the user's and with a whole set.

#include "CPlayer.h"
#include "FileSystem.h"
#include "SoundService.h"
#include "VoiceFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every file lasts until the next purge, so each Play cuts off the one before
// and only the player's own work is timed.
class EndlessSoundService : public SoundService {
public:
    void playFile(const QString&) override
    {
        std::unique_lock<std::mutex> guard(FLock);
        const unsigned purges = FPurges;
        FChanged.wait(guard, [&] { return FPurges != purges; });
    }
    void purge() override
    {
        {
            std::lock_guard<std::mutex> guard(FLock);
            ++FPurges;
        }
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    unsigned FPurges = 0;
};

struct Figures {
    double median;
    double p99;
};

// prepare runs before each call, untimed.
Figures Measure(int calls, const std::function<void()>& call, const std::function<void()>& prepare = {})
{
    std::vector<double> micros;
    micros.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        if (prepare)
            prepare();
        const auto start = Clock::now();
        call();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Calls from the user interface come far apart; let the cut-off thread go.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

void Print(const char* what, const Figures& figures)
{
    std::printf("  %-62s median %7.1f us   p99 %7.1f us\n", what, figures.median, figures.p99);
}

bool MakeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// A listing that the player keeps is trusted only once the folder has been
// still for a while; the figures are for the announcements that come later.
void LetTheFolderSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

} // namespace

int main()
{
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("voicelib")))
        return 1;
    // The program's folder with the whole library, and the user's data folder
    // (read by the player when it first plays, so set before).
    const QString program = folder.filePath(QStringLiteral("program"));
    const QString userLayer = folder.filePath(QStringLiteral("data/horalia/voicelib"));
    const QStringList names = VoiceFiles::AllNames(2000, 2100);
    if (!QDir().mkpath(program + QStringLiteral("/voicelib")) || !QDir().mkpath(userLayer))
        return 1;
    for (const QString& name : names) {
        if (!MakeFile(program + QStringLiteral("/voicelib/") + name))
            return 1;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    QStringList words;
    for (const char* name : {"now.wav", "c14.wav", "chasov.wav", "c5.wav", "minut.wav", "today.wav", "d6.wav",
                             "c19d.wav", "m12.wav", "y2026.wav"})
        words << VoiceFiles::Path(QString::fromLatin1(name));
    QStringList chimes;
    for (int chime = 0; chime < 10; ++chime)
        chimes << VoiceFiles::Path(VoiceFiles::ChimeName(chime)).toUpper();
    const QString wordList = words.join(QLatin1Char('|'));
    const QString chimeList = chimes.join(QLatin1Char('|'));
    QStringList exact;
    QStringList upper;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("voicelib/word%1.wav").arg(i);
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        exact << folder.filePath(name);
        upper << folder.path() + QLatin1Char('/') + name.toUpper().replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    // A voice library of realistic size, so the case-insensitive lookup has to search.
    for (int i = 0; i < 150; ++i) {
        QFile file(folder.filePath(QStringLiteral("voicelib/filler%1.wav").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    const QString exactList = exact.join(QLatin1Char('|'));
    const QString upperList = upper.join(QLatin1Char('|'));
    const QString missingFirstList = folder.filePath(QStringLiteral("voicelib/none.wav")) + QLatin1Char('|') + exactList;
    const QByteArray firstFile = QFile::encodeName(exact.first());

    constexpr int CallCount = 3000;
    EndlessSoundService sound;
    SetSoundService(&sound);

    std::printf("CPlayer::Play, ten-entry playlist, %d calls each, 200 us apart\n", CallCount);
    std::printf("baseline, same run:\n");
    Print("stat() of one file", Measure(CallCount, [&] {
              struct stat info;
              ::stat(firstFile.constData(), &info);
          }));
    Print("std::thread create + detach + one stat()", Measure(CallCount, [&] {
              std::thread([] {}).detach();
              struct stat info;
              ::stat(firstFile.constData(), &info);
          }));
    Print("FileSystem::ExistingFile, upper-cased \\ path (directory search)",
          Measure(CallCount, [&] { FileSystem::ExistingFile(upper.first()); }));
    std::printf("player:\n");
    {
        CPlayer player;
        Print("Play, exact spellings (cuts off the previous file)", Measure(CallCount, [&] { player.Play(exactList); }));
        Print("Play, first entry missing", Measure(CallCount, [&] { player.Play(missingFirstList); }));
        Print("Play, upper-cased \\ paths", Measure(CallCount, [&] { player.Play(upperList); }));

        std::printf("player, words of the library from the program's folder:\n");
        if (!QDir::setCurrent(program))
            return 1;
        Print("Play, words, the user's folder empty", Measure(CallCount, [&] { player.Play(wordList); }));
        Print("Play, chimes (upper-cased), the user's folder empty", Measure(CallCount, [&] { player.Play(chimeList); }));
        if (!MakeFile(userLayer + QStringLiteral("/now.wav")))
            return 1;
        LetTheFolderSettle();
        Print("Play, words, the first one the user's", Measure(CallCount, [&] { player.Play(wordList); }));
        for (const QString& name : names) {
            if (!MakeFile(userLayer + QLatin1Char('/') + name))
                return 1;
        }
        LetTheFolderSettle();
        Print("Play, words, a whole set of the user's", Measure(CallCount, [&] { player.Play(wordList); }));
        Print("Play, chimes (upper-cased), a whole set of the user's",
              Measure(CallCount, [&] { player.Play(chimeList); }));
        // The worst case: the user's folder changed just before every call.
        const QString scratch = userLayer + QStringLiteral("/scratch");
        const auto changeTheFolder = [&] {
            QDir().mkdir(scratch);
            QDir().rmdir(scratch);
        };
        Print("Play, words, a whole set of the user's, the folder just changed",
              Measure(
                  CallCount, [&] { player.Play(wordList); }, changeTheFolder));
        Print("Play, chimes (upper-cased), a whole set, the folder just changed",
              Measure(
                  CallCount, [&] { player.Play(chimeList); }, changeTheFolder));
        player.Stop();
    }
    SetSoundService(nullptr);
    return 0;
}
