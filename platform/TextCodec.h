#pragma once

#include <QByteArray>
#include <QString>

namespace TextCodec {

bool FitsCp1251(const QString& text);
// Characters Windows-1251 cannot hold become "?"; check FitsCp1251 first where that matters.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

// Upper-casing that folds Cyrillic and Latin letters alike.
QString UpperCase(const QString& text);

} // namespace TextCodec
