#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Exports the object's scriptable contents at the path, from the object's
// own thread: Qt makes a signal relay for it that must be its child, which a
// parent living on another thread cannot have (the tray menu answers on a
// thread of its own). Waits for that thread when it is another.
bool ExportOnItsThread(QDBusConnection& bus, const QString& path, QObject& object);
