// Whatever bytes a settings file holds, and whatever the program writes into
// it, a save and a reload give back the same sections, keys and values.
#include "FuzzScratchFile.h"
#include "MemIniFile.h"

#include <QFile>
#include <QMap>

#include <cstdint>
#include <cstdlib>

namespace {

// A CR LF pair is one break. Names the program itself could use: no "=", no brackets or ";" at the start,
// not empty. Values may hold anything; line breaks become blanks.
QString NameFrom(QByteArrayView bytes)
{
    QString name = QString::fromUtf8(bytes).remove(QLatin1Char('=')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    name.remove(QLatin1Char(']'));
    while (!name.isEmpty() && (name[0] == QLatin1Char('[') || name[0] == QLatin1Char(';')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("k") : name;
}

QString Flattened(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Input: file bytes, then after a 0xFF 0xFE marker, write operations
    // "section\x01key\x01value\x02" ...
    const qsizetype split = input.indexOf("\xff\xfe");
    const QByteArray fileBytes = split < 0 ? input : input.left(split);
    const QByteArray ops = split < 0 ? QByteArray() : input.mid(split + 2);

    const QString path = ScratchPath(".ini");
    if (!WriteScratch(path, fileBytes))
        return 0;

    TMemIniFile first(path);
    struct Written { QString section, key, value; };
    std::vector<Written> written;
    for (const QByteArray& op : ops.split('\x02')) {
        const QList<QByteArray> parts = op.split('\x01');
        if (parts.size() != 3)
            continue;
        Written w { NameFrom(parts[0]), NameFrom(parts[1]), QString::fromUtf8(parts[2]) };
        first.WriteString(w.section, w.key, w.value);
        written.push_back(w);
    }
    first.UpdateFile();
    const QByteArray saved = first.ToBytes();

    TMemIniFile reloaded(path);
    Check(reloaded.ToBytes() == saved, "a reload of a saved file saves the same bytes");
    Check(reloaded.ReadSections() == first.ReadSections(), "sections survive a save");
    for (const QString& section : first.ReadSections())
        Check(reloaded.SectionExists(section) == first.SectionExists(section), "presence of every section survives a save");
    // The last write of each key wins.
    QMap<QString, QString> lastValue;
    for (const Written& w : written)
        lastValue[w.section.toCaseFolded() + QChar(1) + w.key.toCaseFolded()] = Flattened(w.value);
    for (const Written& w : written) {
        const QString expected = lastValue.value(w.section.toCaseFolded() + QChar(1) + w.key.toCaseFolded());
        Check(first.ReadString(w.section, w.key, QString()) == expected, "a written value reads back");
        Check(reloaded.ReadString(w.section, w.key, QString()) == expected, "a written value survives a save");
    }
    QFile::remove(path);
    return 0;
}
