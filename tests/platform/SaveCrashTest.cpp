#include "MemIniFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Kills = 300;

// Two versions of one file that differ only in their values, so a save of
// either, edited in place, gives exactly the other.
void FillVersion(TMemIniFile& ini, char marker)
{
    ini.WriteString("settings", "marker", QString(QLatin1Char(marker)));
    ini.WriteString("settings", "payload", QString(marker == 'A' ? 300000 : 200000, QChar(marker == 'A' ? u'а' : u'б')));
    for (int n = 1; n <= 200; ++n) {
        const QString section = "event" + QString::number(n);
        ini.WriteString(section, "time", marker == 'A' ? "9:00:00" : "13:15:00");
        ini.WriteString(section, "desc", QString::fromUtf8(marker == 'A' ? "Планёрка" : "Обед"));
    }
}

QByteArray VersionBytes(const QString& path, char marker)
{
    TMemIniFile ini(path);
    FillVersion(ini, marker);
    return ini.ToBytes();
}

} // namespace

// Catches a save that a crash can leave half-written: a child saving over
// and over is killed at random moments, and the file must be one version whole.
TEST(SaveCrash, KilledSaveLeavesOldOrNewFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("horalia.ini");
    const QByteArray versionA = VersionBytes(path, 'A');
    const QByteArray versionB = VersionBytes(path, 'B');
    ASSERT_NE(versionA, versionB);
    WriteBytes(path, versionA);

    // How long one save takes here, to spread the kills over a few.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10; ++i) {
        TMemIniFile ini(path);
        FillVersion(ini, i % 2 ? 'A' : 'B');
        ini.UpdateFile();
    }
    const qint64 cycleMicroseconds = std::max<qint64>(timer.nsecsElapsed() / 10 / 1000, 100);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint64> delay(0, cycleMicroseconds * 3);
    int whole = 0, sawA = 0, sawB = 0, killedMidWrite = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Loaded once, so that most of the time goes into writing.
            TMemIniFile ini(path);
            for (;;) {
                FillVersion(ini, ini.ReadString("settings", "marker", "") == "A" ? 'B' : 'A');
                ini.UpdateFile();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";

        const QByteArray bytes = ReadBytes(path);
        whole += bytes == versionA || bytes == versionB;
        sawA += bytes == versionA;
        sawB += bytes == versionB;
        // A killed writer cannot remove its temporary file; sweep it for the next round.
        const QStringList litter = OtherFiles(dir.path(), {"horalia.ini"});
        killedMidWrite += !litter.isEmpty();
        for (const QString& name : litter)
            QFile::remove(dir.filePath(name));
    }
    std::printf("seed %u, one save %lld us: %d kills, %d whole files (%d version A, %d version B), "
                "%d kills during a write\n",
                seed, static_cast<long long>(cycleMicroseconds), Kills, whole, sawA, sawB, killedMidWrite);
    RecordProperty("kills", Kills);
    RecordProperty("whole", whole);
    RecordProperty("killed_mid_write", killedMidWrite);
    EXPECT_EQ(whole, Kills);
}
