#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <unistd.h>

// A per-process file in /dev/shm (or /tmp) that holds one input at a time,
// for units that only read from files.
inline QString ScratchPath(const char* suffix)
{
    static const QString dir = access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
    return QStringLiteral("%1/horalia-fuzz-%2%3").arg(dir).arg(getpid()).arg(QLatin1String(suffix));
}

inline bool WriteScratch(const QString& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    return std::fclose(f) == 0 && ok;
}
