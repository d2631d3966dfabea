// Whatever the executable's path, the autostart entry reads back as one
// desktop entry whose Exec line starts exactly that path, with no argument
// and no line of its own smuggled in by the path.
#include "AutostartEntry.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// The string escapes of a desktop file value.
QString UnescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's': out += QLatin1Char(' '); break;
        case u'n': out += QLatin1Char('\n'); break;
        case u't': out += QLatin1Char('\t'); break;
        case u'r': out += QLatin1Char('\r'); break;
        case u'\\': out += QLatin1Char('\\'); break;
        default: Fail("unknown string escape");
        }
    }
    return out;
}

// The Exec quoting rules: arguments split on blanks, double quotes group,
// and inside quotes a backslash takes one of " ` $ \ literally; "%%" is "%".
QStringList SplitExec(const QString& exec)
{
    QStringList args;
    QString current;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i + 1]))
                    Fail("bad backslash inside quotes");
                current += exec[++i];
            } else if (c == QLatin1Char('%')) {
                if (i + 1 == exec.size() || exec[i + 1] != QLatin1Char('%'))
                    Fail("field code in the executable's path");
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = inArg = true;
        } else {
            Fail("unquoted text in Exec");
        }
    }
    if (quoted)
        Fail("unterminated quote");
    if (inArg)
        args << current;
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    path.remove(QChar(0));  // no file system holds a NUL in a name
    if (path.isEmpty())
        return 0;

    const QString text = QString::fromUtf8(AutostartEntry::desktopEntryText(path));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.takeFirst() != QStringLiteral("[Desktop Entry]"))
        Fail("the entry opens with its group");
    int execLines = 0;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')))
            Fail("a second group");
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            Fail("a line that is no key");
        const QString key = line.left(eq);
        if (key == QStringLiteral("Exec")) {
            ++execLines;
            if (SplitExec(UnescapeValue(line.mid(eq + 1))) != QStringList { path })
                Fail("Exec does not start exactly the path");
        } else if (!QStringList { "Type", "Name", "Comment", "Terminal" }.contains(key)) {
            Fail("an unexpected key");
        }
    }
    if (execLines != 1)
        Fail("exactly one Exec line");
    return 0;
}
