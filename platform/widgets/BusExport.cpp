/*
 * Registers an object on the bus from the thread it lives on and hands the result back.
 */
#include "BusExport.h"

#include <QThread>

bool ExportOnItsThread(QDBusConnection& bus, const QString& path, QObject& object)
{
    bool exported = false;
    // A blocking queued call to the caller's own thread would deadlock.
    const auto connection =
        object.thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    QMetaObject::invokeMethod(
        &object, [&] { exported = bus.registerObject(path, &object, QDBusConnection::ExportScriptableContents); },
        connection);
    return exported;
}
