#pragma once

#include <QString>

namespace FileSystem {

// The path as this system spells it: "\" becomes "/", and where the exact
// spelling is missing each component is looked up without regard to case.
// A path that cannot be found comes back with its separators converted only.
QString ResolvePath(const QString& path);

// True for an existing regular file (not a directory), after ResolvePath.
bool FileExists(const QString& path);

QString ExeName();                               // full path of the running executable, links resolved
QString ExtractFilePath(const QString& path);    // folder part with its trailing "/"
bool SetCurrentDirectory(const QString& path);

} // namespace FileSystem
