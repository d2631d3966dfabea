#include "AutostartEntry.h"

#include "AtomicFile.h"
#include "Exception.h"
#include "TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString EntryName = QStringLiteral("Horalia");

// Inside a quoted Exec argument these four take a backslash.
bool NeedsQuoteEscape(QChar ch)
{
    return ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') || ch == QLatin1Char('\\');
}

// The string-value escapes of a desktop file, applied after the quoting.
QString EscapeStringValue(const QString& text)
{
    QString result;
    result.reserve(text.size() * 2);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'\\': result += QStringLiteral("\\\\"); break;
        case u'\n': result += QStringLiteral("\\n"); break;
        case u'\t': result += QStringLiteral("\\t"); break;
        case u'\r': result += QStringLiteral("\\r"); break;
        default: result += ch; break;
        }
    }
    return result;
}

// A boolean key of the main group as GLib reads it: "true" or "1", "false"
// or "0", blanks around the "=" ignored, the last one wins.
bool MainGroupFlag(const QByteArray& entry, const QByteArray& key, bool defaultValue)
{
    bool value = defaultValue;
    bool inMainGroup = false;
    for (const QByteArray& rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        const QByteArray text = line.mid(equals + 1).trimmed();
        if (text == "true" || text == "1")
            value = true;
        else if (text == "false" || text == "0")
            value = false;
    }
    return value;
}

} // namespace

AutostartEntry::AutostartEntry()
    : FFilePath(defaultPath())
{
}

AutostartEntry::AutostartEntry(const QString& filePath)
    : FFilePath(filePath)
{
}

QString AutostartEntry::defaultPath()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + EntryName + QStringLiteral(".desktop");
}

bool AutostartEntry::isEnabled() const
{
    QByteArray entry;
    switch (TrustedFile::Read(FFilePath, MaxFileSize, entry)) {
    case TrustedFile::ReadResult::Missing: return false;
    case TrustedFile::ReadResult::Refused:
        // Read at every start: a FIFO would hold the start, a device or a
        // huge file would fill the memory.
        throw EFileError(QStringLiteral("Не удаётся открыть файл %1").arg(FFilePath));
    case TrustedFile::ReadResult::Read: break;
    }
    return !MainGroupFlag(entry, "Hidden", false) && MainGroupFlag(entry, "X-GNOME-Autostart-enabled", true);
}

QString AutostartEntry::execValue(const QString& executablePath)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : executablePath) {
        if (NeedsQuoteEscape(ch))
            quoted += QLatin1Char('\\');
        // "%" opens a field code even inside quotes; "%%" is a literal one.
        else if (ch == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += ch;
    }
    quoted += QLatin1Char('"');
    return EscapeStringValue(quoted);
}

QByteArray AutostartEntry::desktopEntryText(const QString& executablePath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=Говорящие часы\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n")
                             .arg(EntryName, execValue(executablePath));
    return text.toUtf8();
}

void AutostartEntry::write(const QString& executablePath) const
{
    const QByteArray bytes = desktopEntryText(executablePath);
    const bool written = QDir().mkpath(QFileInfo(FFilePath).absolutePath())
                         && AtomicFile::Replace(FFilePath, bytes);
    if (!written)
        throw ERegistryError(QStringLiteral("Не удалось записать данные для '%1'").arg(EntryName));
}

bool AutostartEntry::remove() const
{
    return QFile::remove(FFilePath);
}
