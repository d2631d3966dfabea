#include "FoldedName.h"

#include <QFile>
#include <QString>

std::string FoldedName(const char* encodedName)
{
    std::string folded(encodedName);
    for (char& c : folded) {
        // Most names are ASCII; folding their bytes saves decoding every one.
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::decodeName(encodedName).toCaseFolded().toUtf8().toStdString();
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}
