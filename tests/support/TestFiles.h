#pragma once

#include "TextCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Settings-file bytes as the program writes them: Windows-1251, CR LF.
inline QByteArray Cp1251Lines(const char* utf8WithLf)
{
    QString text = QString::fromUtf8(utf8WithLf);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return TextCodec::ToCp1251(text);
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Names in a folder other than the ones given: left-over temporary files.
inline QStringList OtherFiles(const QString& folder, const QStringList& expected)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}
