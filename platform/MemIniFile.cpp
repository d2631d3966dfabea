#include "MemIniFile.h"

#include "AtomicFile.h"
#include "Exception.h"
#include "TextCodec.h"
#include "TrustedFile.h"

#include <QFile>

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

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names that SameName takes for one give one key: the same folding, code
// point by code point, that the comparison without regard to case uses.
QString NameKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const uint point : name.toUcs4())
        key += QChar::fromUcs4(QChar::toCaseFolded(char32_t(point)));
    return key;
}

// A name or value holding a line break would come back at the next load as
// further entries or sections; each break becomes one blank instead.
QString OneLine(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

// Lines end in CR LF, LF or CR alone; a last line without an end counts.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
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
    QByteArray bytes;
    if (fileName.startsWith(QLatin1String(":/"))) {
        // Built into the program (its starting settings): no file to distrust.
        QFile resource(fileName);
        if (resource.open(QIODevice::ReadOnly))
            Parse(DecodeFile(resource.readAll()));
        return;
    }
    const TrustedFile::ReadResult result = TrustedFile::Read(fileName, MaxFileSize, bytes);
    if (result == TrustedFile::ReadResult::Refused)
        throw EFileError(QStringLiteral("Не удаётся открыть файл %1").arg(fileName));
    if (result == TrustedFile::ReadResult::Read)
        Parse(DecodeFile(bytes));
}

void TMemIniFile::Parse(const QString& fileText)
{
    bool inSection = false;
    for (const QString& text : SplitLines(fileText)) {
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')))
            continue;
        if (text.size() >= 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            AppendSection(text.mid(1, text.size() - 2));
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        Line line;
        line.Text = text;
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        line.HasName = equals >= 0;
        if (line.HasName)
            line.Name = text.left(equals);
        FSections.back().Lines.push_back(line);
    }
}

TMemIniFile::Section& TMemIniFile::AppendSection(const QString& name)
{
    FSections.push_back(Section{name, {}});
    const auto added = std::prev(FSections.end());
    FIndex[NameKey(name)].push_back(added);
    return *added;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& name) const
{
    const auto found = FIndex.constFind(NameKey(name));
    return found == FIndex.constEnd() ? nullptr : &*found->front();
}

TMemIniFile::Section* TMemIniFile::FindSection(const QString& name)
{
    return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->FindSection(name));
}

const TMemIniFile::Line* TMemIniFile::FindLine(const QString& section, const QString& ident) const
{
    const Section* found = FindSection(section);
    if (!found)
        return nullptr;
    for (const Line& line : found->Lines) {
        if (line.HasName && SameName(line.Name, ident))
            return &line;
    }
    return nullptr;
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    const Section* found = FindSection(section);
    return found && !found->Lines.empty();
}

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return FindLine(section, ident) != nullptr;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section& section : FSections)
        names.append(section.Name);
    return names;
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const Line* line = FindLine(section, ident);
    return line ? line->Text.mid(line->Name.size() + 1) : defaultValue;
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
    Section* target = FindSection(sectionName);
    if (!target)
        target = &AppendSection(sectionName);
    Line line;
    line.Text = name + QLatin1Char('=') + OneLine(value);
    line.Name = name;
    line.HasName = true;
    for (Line& existing : target->Lines) {
        if (existing.HasName && SameName(existing.Name, name)) {
            existing = line;
            return;
        }
    }
    target->Lines.push_back(line);
}

void TMemIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::EraseSection(const QString& section)
{
    const auto found = FIndex.find(NameKey(section));
    if (found == FIndex.end())
        return;
    FSections.erase(found->front());
    found->erase(found->begin());
    if (found->empty())
        FIndex.erase(found);
}

QByteArray TMemIniFile::ToBytes() const
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    for (const Section& section : FSections) {
        text += QLatin1Char('[') + section.Name + QLatin1Char(']') + lineEnd;
        for (const Line& line : section.Lines)
            text += line.Text + lineEnd;
        text += lineEnd;
    }
    if (TextCodec::FitsCp1251(text)) {
        const QByteArray cp1251 = TextCodec::ToCp1251(text);
        // The rare Windows-1251 bytes that are also valid UTF-8 would come
        // back as other text; the mark keeps them.
        if (DecodeFile(cp1251) == text)
            return cp1251;
    }
    return Utf8Mark + text.toUtf8();
}

void TMemIniFile::UpdateFile() const
{
    // A file that the next start would refuse to read is not written at all.
    const QByteArray bytes = ToBytes();
    if (bytes.size() > MaxFileSize || !AtomicFile::Replace(FFileName, bytes))
        throw EFileError(QStringLiteral("Не удаётся создать файл %1").arg(FFileName));
}
