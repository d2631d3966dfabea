#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// The whole INI file held in memory: the constructor loads it, reads and
// writes act on the copy, UpdateFile writes the copy back.
//
// Syntax: a line "[name]" opens a section; any other non-empty line that does
// not start with ";" is an entry of the section opened last, its name being
// the text before the first "=". Nothing is trimmed. Lines before the first
// section are dropped. Section and entry names compare without regard to
// case. A section counts as present only while it holds a line.
//
// The file is Windows-1251 with CR LF. A file that starts with the UTF-8
// byte-order mark, or is valid UTF-8 throughout (written by hand on Linux),
// is read as UTF-8. A copy holding text that Windows-1251 cannot represent,
// or whose Windows-1251 bytes would read back as UTF-8, is written as UTF-8
// with the mark.
class TMemIniFile {
public:
    // Room for tens of thousands of reminders; anything longer is not a
    // settings file.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    // A missing file gives an empty copy. A file that exists but cannot be
    // read raises EFileError "Не удаётся открыть файл %s"; so does anything but a
    // regular file of at most MaxFileSize bytes, and a link that someone
    // other than the user or root owns. A name starting ":/" is read from the
    // program's own resources.
    explicit TMemIniFile(const QString& fileName);
    // Large: moved, never copied.
    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;
    TMemIniFile(TMemIniFile&&) = default;
    TMemIniFile& operator=(TMemIniFile&&) = default;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    QStringList ReadSections() const;

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;

    // An existing entry is replaced in place, its name taking the letter case
    // given here; a new entry goes to the end of its section, a new section
    // to the end of the file. Line breaks in names and values become blanks,
    // so a value can never turn into further lines of the file.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);

    void EraseSection(const QString& section);

    // Rebuilds the file: for each section its header, its lines, one empty
    // line. The old file is replaced atomically and keeps its permissions;
    // on failure it stays as it was and EFileError "Не удаётся создать файл %s"
    // is raised. A read-only file, one reached through a link that is not
    // trusted, and a text longer than MaxFileSize fail in the same way.
    void UpdateFile() const;

    // The bytes UpdateFile writes.
    QByteArray ToBytes() const;

private:
    // A piece of text in FText: the chunk and where in it.
    struct Span {
        qint32 chunk;
        qint32 start;
        qint32 length;
    };
    // A line of the file, and the length of its name (the text before the
    // first "="), -1 when it has none (never matched).
    struct Line {
        Span text;
        qint32 nameLength;
    };
    // Its lines are FLines[firstLine, firstLine + lineCount).
    struct Section {
        Span name;
        qint32 firstLine = 0;
        qint32 lineCount = 0;
        bool erased = false;
    };

    // All the text in a few large pieces, the file's first and then what is
    // written, which the lines and names point into: a settings file of tens
    // of thousands of reminders takes a few times its size, not fifty.
    QStringView Text(const Span& span) const;
    QStringView NameOf(const Line& line) const;
    // Keeps text in FText; where.
    Span Store(QStringView text);

    Section& AppendSection(QStringView name);
    // The first section of the name in file order that is not erased; -1 for none.
    qsizetype FindSection(QStringView name) const;
    const Line* FindLine(QStringView section, QStringView ident) const;
    void Index(qsizetype section);
    void Insert(qsizetype section);
    // The sections and lines that are left, without the erased ones and the
    // lines given up, once those are the larger part.
    void Compact();
    void Parse();

    QString FFileName;
    std::vector<QString> FText;
    std::vector<Section> FSections;
    std::vector<Line> FLines;
    qsizetype FErasedSections = 0;
    qsizetype FUnusedLines = 0;
    // Open addressing over the section numbers by the name's folded letter
    // case: a lookup need not walk tens of thousands of event sections. -1: empty.
    std::vector<qint32> FBuckets;
    qsizetype FIndexed = 0;
};
