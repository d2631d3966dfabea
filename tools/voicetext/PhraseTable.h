#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What each file of the voice library says: NAME<tab>WORDS lines as render.sh
// gathers them from the words table and the year rule.
class PhraseTable {
public:
    // Blank lines and lines starting with # are skipped; false with error set
    // when the file cannot be read or a line has no tab.
    bool Load(const QString& path, QString& error);
    void Add(const QString& name, const QString& words);

    // The words of a file name (without .wav); empty when the table lacks it.
    QString Words(const QString& name) const { return FWords.value(name); }
    // The names in the table's order.
    const QStringList& Names() const { return FNames; }

private:
    QHash<QString, QString> FWords;
    QStringList FNames;
};
