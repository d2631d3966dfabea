#include "MemIniFile.h"

#include "AtomicFile.h"
#include "Exception.h"
#include "TextCodec.h"
#include "TrustedFile.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

// With the byte-order mark the file is UTF-8. Without it, it is Windows-1251
// as the program writes it, unless the whole file is valid UTF-8: what an
// editor on Linux writes. Russian text in Windows-1251 is practically never
// valid UTF-8, and text in ASCII alone reads the same either way.
QString DecodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return QString::fromUtf8(bytes.mid(Utf8Mark.size()));
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return TextCodec::FromCp1251(bytes);
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names that SameName takes for one hash alike: the same folding, code
// point by code point, that the comparison without regard to case uses.
size_t NameHash(QStringView name)
{
    size_t hash = 14695981039346656037ull;
    for (const char32_t point : name.toUcs4()) {
        hash ^= QChar::toCaseFolded(point);
        hash *= 1099511628211ull;
    }
    return hash;
}

// A name or value holding a line break would come back at the next load as
// further entries or sections; each break becomes one blank instead.
QString OneLine(QStringView text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text.toString();
    QString result = text.toString();
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

bool IsAscii(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

int HexDigit(QChar ch)
{
    const char16_t unit = ch.unicode();
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// Decimal with an optional sign, or "0x"/"0X" and hexadecimal digits taken
// as a 32-bit pattern (0xFFFFFFFF is -1). No blanks; out of range fails.
bool ParseInteger(const QString& text, int& result)
{
    const qsizetype size = text.size();
    qint64 value = 0;
    if (size > 2 && text.at(0) == QLatin1Char('0') && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
        for (qsizetype i = 2; i < size; ++i) {
            const int digit = HexDigit(text.at(i));
            if (digit < 0)
                return false;
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFLL)
                return false;
        }
        result = static_cast<int>(static_cast<quint32>(value));
        return true;
    }
    qsizetype i = 0;
    const bool negative = size > 0 && text.at(0) == QLatin1Char('-');
    if (size > 0 && (negative || text.at(0) == QLatin1Char('+')))
        ++i;
    if (i == size)
        return false;
    for (; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < u'0' || unit > u'9')
            return false;
        value = value * 10 + (unit - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return false;
    result = static_cast<int>(value);
    return true;
}

} // namespace

TMemIniFile::TMemIniFile(const QString& fileName)
    : FFileName(fileName)
{
    if (fileName.startsWith(QLatin1String(":/"))) {
        // Built into the program (its starting settings): no file to distrust.
        QFile resource(fileName);
        if (resource.open(QIODevice::ReadOnly)) {
            FText.push_back(DecodeFile(resource.readAll()));
            Parse();
        }
        return;
    }
    QByteArray bytes;
    const TrustedFile::ReadResult result = TrustedFile::Read(fileName, MaxFileSize, bytes);
    if (result == TrustedFile::ReadResult::Refused)
        throw EFileError(QStringLiteral("Не удаётся открыть файл %1").arg(fileName));
    if (result == TrustedFile::ReadResult::Read) {
        FText.push_back(DecodeFile(bytes));
        bytes = QByteArray();
        Parse();
    }
}

QStringView TMemIniFile::Text(const Span& span) const
{
    return QStringView(FText[size_t(span.chunk)]).mid(span.start, span.length);
}

QStringView TMemIniFile::NameOf(const Line& line) const
{
    return Text(line.text).left(qMax(0, line.nameLength));
}

TMemIniFile::Span TMemIniFile::Store(QStringView text)
{
    // Chunks of their own size: one text grown by doubling would at times
    // take twice what it holds.
    constexpr qsizetype ChunkSize = 64 * 1024;
    if (FText.empty() || FText.back().size() + text.size() > FText.back().capacity()) {
        FText.emplace_back();
        FText.back().reserve(std::max(ChunkSize, text.size()));
    }
    QString& chunk = FText.back();
    const Span span{qint32(FText.size() - 1), qint32(chunk.size()), qint32(text.size())};
    chunk.append(text);
    return span;
}

// Lines end in CR LF, LF or CR alone; a last line without an end counts.
void TMemIniFile::Parse()
{
    const qsizetype size = FText.front().size();
    const QChar* text = FText.front().constData();
    // Each line as it is read: a section's header, an entry, or nothing.
    const auto eachLine = [&](const auto& take) {
        for (qsizetype start = 0; start < size;) {
            qsizetype end = start;
            while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
                ++end;
            const QStringView line(text + start, end - start);
            if (end < size && text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n'))
                ++end;
            if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')))
                take(start, line,
                     line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')));
            start = end + 1;
        }
    };
    // Counted first: vectors grown by doubling would hold up to twice as much.
    qsizetype sections = 0;
    qsizetype lines = 0;
    eachLine([&](qsizetype, QStringView, bool header) { header ? ++sections : ++lines; });
    FSections.reserve(size_t(sections));
    FLines.reserve(size_t(lines));
    eachLine([&](qsizetype start, QStringView line, bool header) {
        if (header) {
            FSections.push_back(
                Section{Span{0, qint32(start + 1), qint32(line.size() - 2)}, qint32(FLines.size()), 0, false});
        } else if (!FSections.empty()) {
            FLines.push_back(Line{Span{0, qint32(start), qint32(line.size())}, qint32(line.indexOf(QLatin1Char('=')))});
            ++FSections.back().lineCount;
        }
    });
    size_t buckets = 64;
    while (buckets < size_t(2 * (sections + 1)))
        buckets *= 2;
    FBuckets.assign(buckets, -1);
    for (qsizetype section = 0; section < qsizetype(FSections.size()); ++section)
        Index(section);
}

void TMemIniFile::Index(qsizetype section)
{
    // Kept at most half full, so that a probe ends soon.
    if (2 * (FIndexed + 1) > qsizetype(FBuckets.size())) {
        size_t size = 64;
        while (size < size_t(4 * (FIndexed + 1)))
            size *= 2;
        FBuckets.assign(size, -1);
        FIndexed = 0;
        for (qsizetype earlier = 0; earlier < section; ++earlier)
            Insert(earlier);
    }
    Insert(section);
}

void TMemIniFile::Insert(qsizetype section)
{
    const size_t mask = FBuckets.size() - 1;
    size_t bucket = NameHash(Text(FSections[size_t(section)].name)) & mask;
    while (FBuckets[bucket] >= 0)
        bucket = (bucket + 1) & mask;
    FBuckets[bucket] = qint32(section);
    ++FIndexed;
}

TMemIniFile::Section& TMemIniFile::AppendSection(QStringView name)
{
    FSections.push_back(Section{Store(name), qint32(FLines.size()), 0, false});
    Index(qsizetype(FSections.size()) - 1);
    return FSections.back();
}

qsizetype TMemIniFile::FindSection(QStringView name) const
{
    if (FBuckets.empty())
        return -1;
    const size_t mask = FBuckets.size() - 1;
    qsizetype found = -1;
    for (size_t bucket = NameHash(name) & mask; FBuckets[bucket] >= 0; bucket = (bucket + 1) & mask) {
        const qsizetype section = FBuckets[bucket];
        const Section& candidate = FSections[size_t(section)];
        if (!candidate.erased && (found < 0 || section < found) && SameName(Text(candidate.name), name))
            found = section;
    }
    return found;
}

const TMemIniFile::Line* TMemIniFile::FindLine(QStringView section, QStringView ident) const
{
    const qsizetype found = FindSection(section);
    if (found < 0)
        return nullptr;
    const Section& where = FSections[size_t(found)];
    for (qint32 index = where.firstLine; index < where.firstLine + where.lineCount; ++index) {
        const Line& line = FLines[size_t(index)];
        if (line.nameLength >= 0 && SameName(NameOf(line), ident))
            return &line;
    }
    return nullptr;
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    const qsizetype found = FindSection(section);
    return found >= 0 && FSections[size_t(found)].lineCount > 0;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return FindLine(section, ident) != nullptr;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section& section : FSections) {
        if (!section.erased)
            names.append(Text(section.name).toString());
    }
    return names;
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const Line* line = FindLine(section, ident);
    return line ? Text(line->text).mid(line->nameLength + 1).toString() : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    int value = 0;
    return ParseInteger(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    const QString sectionName = OneLine(section);
    const QString name = OneLine(ident);
    qsizetype target = FindSection(sectionName);
    if (target < 0) {
        AppendSection(sectionName);
        target = qsizetype(FSections.size()) - 1;
    }
    const QString text = name + QLatin1Char('=') + OneLine(value);
    const Line line{Store(text), qint32(name.size())};
    Section& where = FSections[size_t(target)];
    for (qint32 index = where.firstLine; index < where.firstLine + where.lineCount; ++index) {
        Line& existing = FLines[size_t(index)];
        if (existing.nameLength >= 0 && SameName(NameOf(existing), name)) {
            existing = line;
            return;
        }
    }
    // A section's lines stay together: one that is not the last moves to the end.
    if (where.firstLine + where.lineCount != qint32(FLines.size())) {
        const qint32 moved = qint32(FLines.size());
        for (qint32 index = where.firstLine; index < where.firstLine + where.lineCount; ++index)
            FLines.push_back(FLines[size_t(index)]);
        FUnusedLines += where.lineCount;
        where.firstLine = moved;
    }
    FLines.push_back(line);
    ++where.lineCount;
}

void TMemIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::EraseSection(const QString& section)
{
    const qsizetype found = FindSection(section);
    if (found < 0)
        return;
    Section& erased = FSections[size_t(found)];
    erased.erased = true;
    FUnusedLines += erased.lineCount;
    ++FErasedSections;
    if (FErasedSections > qsizetype(FSections.size()) / 2 + 1024 || FUnusedLines > qsizetype(FLines.size()) / 2 + 4096)
        Compact();
}

void TMemIniFile::Compact()
{
    std::vector<Section> sections;
    std::vector<Line> lines;
    sections.reserve(FSections.size() - size_t(FErasedSections));
    lines.reserve(FLines.size() - size_t(FUnusedLines));
    for (const Section& section : FSections) {
        if (section.erased)
            continue;
        sections.push_back(Section{section.name, qint32(lines.size()), section.lineCount, false});
        lines.insert(lines.end(), FLines.begin() + section.firstLine,
                     FLines.begin() + section.firstLine + section.lineCount);
    }
    FSections = std::move(sections);
    FLines = std::move(lines);
    FErasedSections = 0;
    FUnusedLines = 0;
    FBuckets.clear();
    FIndexed = 0;
    for (qsizetype section = 0; section < qsizetype(FSections.size()); ++section)
        Index(section);
}

QByteArray TMemIniFile::ToBytes() const
{
    // Written piece by piece, not as one text first: the copy would double
    // what a large file takes.
    const auto eachPiece = [this](const auto& write) {
        for (const Section& section : FSections) {
            if (section.erased)
                continue;
            write(QStringView(u"["));
            write(Text(section.name));
            write(QStringView(u"]\r\n"));
            for (qint32 index = section.firstLine; index < section.firstLine + section.lineCount; ++index) {
                write(Text(FLines[size_t(index)].text));
                write(QStringView(u"\r\n"));
            }
            write(QStringView(u"\r\n"));
        }
    };
    bool fits = true;
    eachPiece([&](QStringView piece) { fits = fits && TextCodec::FitsCp1251(QString::fromRawData(piece.data(), piece.size())); });
    QByteArray bytes;
    if (fits) {
        eachPiece([&](QStringView piece) { bytes += TextCodec::ToCp1251(QString::fromRawData(piece.data(), piece.size())); });
        // The rare Windows-1251 bytes that would read back as UTF-8 (or as
        // its mark) would come back as other text; the mark keeps them.
        if (!bytes.startsWith(Utf8Mark) && (IsAscii(bytes) || !bytes.isValidUtf8()))
            return bytes;
        bytes.clear();
    }
    bytes = Utf8Mark;
    eachPiece([&](QStringView piece) { bytes += piece.toUtf8(); });
    return bytes;
}

void TMemIniFile::UpdateFile() const
{
    // A file that the next start would refuse to read is not written at all.
    const QByteArray bytes = ToBytes();
    if (bytes.size() > MaxFileSize || !AtomicFile::Replace(FFileName, bytes))
        throw EFileError(QStringLiteral("Не удаётся создать файл %1").arg(FFileName));
}
