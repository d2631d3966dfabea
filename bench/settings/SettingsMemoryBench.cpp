// The heap a settings file of the largest size allowed takes in memory,
// beside its bytes read whole (the baseline, 1x), for three shapes of file:
// reminders, one long section of short entries, many small sections. Each
// shape is loaded as the clock loads it, then saved as the clock saves:
// the settings written, every reminder's section erased and written anew at
// the end, and the bytes made.
//   settings_memory_bench
#include "MemIniFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

QByteArray FileOfShape(const std::function<QByteArray(int)>& piece)
{
    QByteArray bytes = "[settings]\r\nstate=1\r\n\r\n";
    for (int i = 1;; ++i) {
        const QByteArray next = piece(i);
        if (bytes.size() + next.size() > TMemIniFile::MaxFileSize - 8192)
            return bytes;
        bytes += next;
    }
}

} // namespace

int main()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("horalia.ini"));
    const struct {
        const char* name;
        std::function<QByteArray(int)> piece;
    } shapes[] = {
        {"reminders",
         [](int i) {
             return "[event" + QByteArray::number(i) + "]\r\ntime=9:00:00\r\ndesc=Planerka " + QByteArray::number(i)
                    + "\r\nfile=\r\n\r\n";
         }},
        {"entries", [](int i) { return "k" + QByteArray::number(i) + "=v\r\n"; }},
        {"sections", [](int i) { return "[s" + QByteArray::number(i) + "]\r\na=1\r\n"; }},
    };
    std::printf("%-10s %10s %14s %14s %14s\n", "shape", "file MB", "bytes (base)", "loaded", "saved");
    for (const auto& shape : shapes) {
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(FileOfShape(shape.piece)) < 0)
                return 1;
        }
        const double size = double(QFile(path).size());
        const size_t before = HeapInUse();
        size_t base = 0;
        {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            base = HeapInUse() - before;
        }
        size_t loaded = 0;
        size_t saved = 0;
        {
            TMemIniFile ini(path);
            loaded = HeapInUse() - before;
            for (int key = 0; key < 17; ++key)
                ini.WriteInteger(QStringLiteral("settings"), QStringLiteral("key%1").arg(key), key);
            int events = 0;
            while (ini.SectionExists(QStringLiteral("event%1").arg(events + 1)))
                ini.EraseSection(QStringLiteral("event%1").arg(++events));
            for (int event = 1; event <= events; ++event) {
                const QString section = QStringLiteral("event%1").arg(event);
                ini.WriteString(section, QStringLiteral("time"), QStringLiteral("9:00:00"));
                ini.WriteString(section, QStringLiteral("desc"), QStringLiteral("Planerka %1").arg(event));
                ini.WriteString(section, QStringLiteral("file"), QString());
            }
            const QByteArray bytes = ini.ToBytes();
            saved = HeapInUse() - before;
        }
        std::printf("%-10s %10.1f %13.1fx %13.1fx %13.1fx\n", shape.name, size / 1e6, double(base) / size,
                    double(loaded) / size, double(saved) / size);
    }
    return 0;
}
