#pragma once

#include <QByteArray>
#include <QString>

// A settings file opened by name must be what it seems: a regular file of a
// sane size, reached only through links that the user (or root) made. A link
// that someone else planted in a shared folder, a FIFO, a device or an
// endless file is refused instead of followed, waited on or read without end.
namespace TrustedFile {

// Follows path through symbolic links owned by the user or by root and gives
// the path finally named (which need not exist). Empty when a link on the way
// belongs to anyone else, or the links loop.
QString ResolveLinks(const QString& path);

enum class ReadResult { Read, Missing, Refused };

// Reads the file at path (through trusted links) into bytes. Missing: nothing
// is there. Refused: it cannot be read, is not a regular file, holds more
// than maxSize bytes, or is reached through a link that is not trusted.
ReadResult Read(const QString& path, qint64 maxSize, QByteArray& bytes);

} // namespace TrustedFile
