/*
 * Reads the table line by line and keeps its names in order beside the lookup of their words.
 */
#include "PhraseTable.h"

#include <QFile>

bool PhraseTable::Load(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int tab = line.indexOf(QLatin1Char('\t'));
        // Trimming has already removed a trailing tab, so a name without words is refused here
        // too.
        if (tab <= 0) {
            error = QStringLiteral("%1:%2: want NAME<tab>WORDS").arg(path).arg(number);
            return false;
        }
        Add(line.left(tab), line.mid(tab + 1).simplified());
    }
    return true;
}

void PhraseTable::Add(const QString& name, const QString& words)
{
    // A repeated name keeps its first place in the order but takes the later words.
    if (!FWords.contains(name))
        FNames << name;
    FWords.insert(name, words);
}
