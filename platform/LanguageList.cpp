/*
 * Shortens an overlong colon-separated LANGUAGE in the process's own environment, dropping empty
 * and repeated entries.
 */
#include "LanguageList.h"

#include <QList>
#include <QSet>

namespace LanguageList {

QByteArray Bounded(const QByteArray& list)
{
    QList<QByteArray> kept;
    QSet<QByteArray> seen;
    qsizetype start = 0;
    while (start <= list.size() && kept.size() < MaxEntries) {
        qsizetype end = list.indexOf(':', start);
        if (end < 0)
            end = list.size();
        const QByteArray entry = list.mid(start, end - start);
        if (!entry.isEmpty() && !seen.contains(entry)) {
            seen.insert(entry);
            kept.append(entry);
        }
        // After the last entry this is size + 1, which ends the loop.
        start = end + 1;
    }
    return kept.join(':');
}

void BoundLanguageVariable()
{
    const QByteArray list = qgetenv("LANGUAGE");
    // 64 entries hold 63 colons and pass unchanged, repeats included; an unset variable stays
    // unset.
    if (list.count(':') < MaxEntries)
        return;
    qputenv("LANGUAGE", Bounded(list));
}

} // namespace LanguageList
