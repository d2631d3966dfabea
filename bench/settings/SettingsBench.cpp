// Times the clock's load and save of a settings file with many reminders,
// each step beside its baseline in the same run:
//   load   TMemIniFile and ReadEvents          plain read of the same file
//          one lookup of each event section    the same, as a scan of every
//          through the index                   section name (as before)
//   list   Reminders::Reset                    Reminders::Add one by one
//   window EventList::Fill of the list box     QListWidget::addItems of the texts
//   save   WriteEvents and UpdateFile on the   plain write and fsync of the
//          loaded file, as SaveSettings does   same bytes
//   settings_bench [EVENTS]   (default 20000; QT_QPA_PLATFORM=offscreen works)
#include "DateTime.h"
#include "EventList.h"
#include "MemIniFile.h"
#include "Reminders.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

// The step runs once, with no warm-up and no averaging, so a single figure carries whatever noise
// the machine had at that moment. Steps hand their results out through variables captured by
// reference.
double Milliseconds(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Makes the input file and later serves as the baseline of the save. The fsync is part of the
// timed cost, and a short or failed write ends the program, so no figure can come from a partial
// file.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Hour and minute both follow i, so the times are not in order: event 23 is at 23:23 and event 24
// at 0:24. The pairs repeat after 120 events (event 120 is at 0:00 again), so a larger count also
// gives reminders that share a time.
std::vector<SEVENT> Events(int count)
{
    std::vector<SEVENT> events;
    for (int i = 0; i < count; ++i)
        events.push_back({DateTime::EncodeTime(i % 24, i % 60, 0), QStringLiteral("Напоминание номер %1").arg(i),
                          QStringLiteral("voicelib/event%1.wav").arg(i)});
    return events;
}

void Print(const char* step, double measured, const char* baselineName, double baseline)
{
    std::printf("%-6s %10.1f ms    %-34s %10.1f ms\n", step, measured, baselineName, baseline);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Text that is not a number gives 0, which runs through with empty lists; a negative count
    // makes no events and ends at the count check with exit code 1.
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir folder;
    const QString path = folder.filePath(SettingsLocation::FileName);
    QByteArray bytes;
    {
        // This object only produces the bytes; WriteFile puts them on disk, and their size is what
        // the plain read is checked against.
        TMemIniFile ini(path);
        SettingsFile::WriteSettings(ini, SSettings());
        SettingsFile::WriteEvents(ini, Events(count));
        bytes = ini.ToBytes();
    }
    WriteFile(path, bytes);
    std::printf("%d reminders, a file of %lld bytes\n", count, static_cast<long long>(bytes.size()));

    std::vector<SEVENT> loaded;
    // The temporary is built inside the step, so reading and parsing the file count towards the
    // load.
    const double load = Milliseconds([&] { loaded = SettingsFile::ReadEvents(TMemIniFile(path)); });
    const double plainRead = Milliseconds([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() != bytes.size())
            std::exit(1);
    });
    Print("load", load, "plain read", plainRead);

    const TMemIniFile ini(path);
    // Taken once outside the timing, so the scan below pays for comparisons alone.
    const QStringList names = ini.ReadSections();
    int found = 0;
    const double indexed = Milliseconds([&] {
        for (int n = 1; n <= count; ++n)
            found += ini.SectionExists(QStringLiteral("event%1").arg(n));
    });
    // Event names stand at different places in the list, so the scan makes about count * count / 2
    // comparisons: some 200 million for 20000 events.
    const double scanned = Milliseconds([&] {
        for (int n = 1; n <= count; ++n) {
            const QString name = QStringLiteral("event%1").arg(n);
            for (const QString& section : names)
                if (section.compare(name, Qt::CaseInsensitive) == 0) {
                    ++found;
                    // Stops at the first match, so an event adds at most 1 to found here.
                    break;
                }
        }
    });
    Print("lookup", indexed, "a scan of every section per event", scanned);

    Reminders all, oneByOne;
    const double allAtOnce = Milliseconds([&] { all.Reset(loaded); });
    const double inserted = Milliseconds([&] {
        for (const SEVENT& event : loaded)
            oneByOne.Add(event);
    });
    Print("list", allAtOnce, "one sorted insertion after another", inserted);

    QListWidget listBox, plainListBox;
    const double filled = Milliseconds([&] { EventList::Fill(listBox, all); });
    // The texts are made before the clock starts, leaving only the widget's own insertion in the
    // baseline.
    QStringList texts;
    for (int index = 0; index < all.Count(); ++index)
        texts << EventItemText(all.At(index));
    const double plainFilled = Milliseconds([&] { plainListBox.addItems(texts); });
    Print("window", filled, "QListWidget::addItems of the texts", plainFilled);

    const double save = Milliseconds([&] {
        // The file is loaded again within the step, so this figure holds a parse as well as the
        // write.
        TMemIniFile saved(path);
        SettingsFile::WriteSettings(saved, SSettings());
        SettingsFile::WriteEvents(saved, loaded);
        saved.UpdateFile();
    });
    const double plainWrite = Milliseconds([&] { WriteFile(path, bytes); });
    Print("save", save, "plain write and fsync", plainWrite);

    // Each lookup pass adds at most count to found, so 2 * count means both passes found every
    // event. Checking the counts first also gives the loop below an item in the list box for each
    // row.
    if (found != 2 * count || int(loaded.size()) != count || all.Count() != count || listBox.count() != count) {
        std::fprintf(stderr, "lost reminders: %d found, %zu loaded, %d listed\n", found, loaded.size(), all.Count());
        return 1;
    }
    // Reset and the repeated Add must show the same texts in the same order, and the list box must
    // match them row by row; otherwise the timings compared unequal work.
    for (int row = 0; row < count; ++row)
        if (EventItemText(all.At(row)) != EventItemText(oneByOne.At(row))
            || listBox.item(row)->text() != EventItemText(all.At(row))) {
            std::fprintf(stderr, "the lists differ at row %d\n", row);
            return 1;
        }
    return 0;
}
