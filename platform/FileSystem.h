#pragma once

#include <QString>

namespace FileSystem {

// The path as this system spells it: a path that exists as given stays as it
// is; otherwise "\" becomes "/", and where that spelling is missing too each
// component is looked up without regard to case. A path that cannot be found
// comes back with its separators converted only.
QString ResolvePath(const QString& path);

// The path of the regular file (not a directory) that path names, after
// ResolvePath; empty when there is none.
QString ExistingFile(const QString& path);

QString ExeName();                               // full path of the running executable, links resolved
QString ExtractFilePath(const QString& path);    // folder part with its trailing "/"
bool SetCurrentDirectory(const QString& path);

} // namespace FileSystem
