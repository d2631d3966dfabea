#pragma once

#include <QByteArray>
#include <QString>

namespace AtomicFile {

// Replaces the file at path (the target of a link) with bytes, so that a
// crash or a full disk leaves either the old file or the new one whole: a
// temporary file beside it is written, synced and renamed over it. An
// existing file's permissions are kept; a new one gets 0666 less the umask.
// Returns false when the file could not be replaced; the old one is then
// untouched and no temporary file is left.
bool Replace(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile
