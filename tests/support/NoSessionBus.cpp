/*
 * Names a unix socket inside the folder without creating anything there.
 */
#include "NoSessionBus.h"

#include <QDir>

QString NoSessionBus(const QString& folder)
{
    return QStringLiteral("unix:path=") + QDir(folder).filePath(QStringLiteral("no-bus"));
}
