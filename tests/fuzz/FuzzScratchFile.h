#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// A per-process file that holds one input at a time, for units that only
// read from files: in a folder of the process's own in /dev/shm (or /tmp),
// closed to other accounts, as the settings file's saves ask of a folder.
inline QString ScratchPath(const char* suffix)
{
    static const QString dir = [] {
        const QString base = access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
        const QString own = QStringLiteral("%1/horalia-fuzz-%2").arg(base).arg(getpid());
        mkdir(own.toLocal8Bit().constData(), 0700);
        return own;
    }();
    return QStringLiteral("%1/input%2").arg(dir).arg(QLatin1String(suffix));
}

inline bool WriteScratch(const QString& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    return std::fclose(f) == 0 && ok;
}
