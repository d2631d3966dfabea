#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A settings file opened by name must be what it seems: a regular file of a
// sane size, reached only through links that the user (or root) made. A link
// that someone else planted in a shared folder, a FIFO, a device or an
// endless file is refused instead of followed, waited on or read without end.
namespace TrustedFile {

// Follows the links on the whole path, in the folders above as in the last
// name, and gives the path finally named (which need not exist), made
// absolute. Empty when a link on the way belongs to anyone but the user or
// root, or the links loop.
QString ResolveLinks(const QString& path);

// Only the user or root can put a file into the folder or take one out: it is
// a folder (not a link) owned by one of them that no other account may write
// into (a group of the user's alone may). A sticky folder such as /tmp is shared.
bool IsClosedToOthers(const QString& folder);

// The user or root.
bool IsTrustedOwner(uid_t owner);

enum class ReadResult { Read, Missing, Refused };

// Reads the file at path (through trusted links) into bytes. Missing: nothing
// is there. Refused: it cannot be read, is not a regular file, holds more
// than maxSize bytes, or is reached through a link that is not trusted. The
// file is opened once, without waiting, and checked on what was opened.
ReadResult Read(const QString& path, qint64 maxSize, QByteArray& bytes);

} // namespace TrustedFile
