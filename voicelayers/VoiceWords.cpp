/*
 * Answers word lookups from a compiled-in table, which the first call turns into a hash that later
 * calls share.
 */
#include "VoiceWords.h"

#include <QHash>

namespace VoiceWords {

namespace {

struct Row {
    const char* name;
    const char* words;
};

const Row Table[] = {
#include "VoiceWordsTable.inc"
};

} // namespace

QString Of(const QString& name)
{
    static const QHash<QString, QString> words = [] {
        QHash<QString, QString> byName;
        for (const Row& row : Table)
            byName.insert(QString::fromLatin1(row.name), QString::fromUtf8(row.words));
        return byName;
    }();
    // Only the query is lowered, so a table name with capitals would never match.
    return words.value(name.toLower());
}

} // namespace VoiceWords
