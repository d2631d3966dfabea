#pragma once

#include <QByteArray>
#include <QString>

namespace AtomicFile {

// Replaces the file at path with bytes, so that a crash or a full disk leaves
// either the old file or the new one whole: a temporary file beside it is
// written, synced and renamed over it. A link (in the last name or in a
// folder above) is written through only when the user or root owns it, and
// only into a folder that no other account may write into. An existing file's permissions are kept; a new
// one gets 0666 less the umask. Returns false when the file could not be
// replaced (also when it is not a regular file or may not be written); the
// old one is then untouched and no temporary file is left.
bool Replace(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile
