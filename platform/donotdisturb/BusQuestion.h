#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <functional>

class QObject;

// Sends the question and returns at once; the reply (or the error) comes to
// onReply on the context's thread, and never once the context is gone.
// The question never starts a service: several notification daemons may be
// installed to start on demand for the same name, and the one the bus
// picked would not be the one the desktop runs.
void AskBus(const QDBusConnection& bus, QDBusMessage question, QObject* context,
            std::function<void(const QDBusMessage&)> onReply);

// The first argument of a reply: a property's value as Get returns it
// (unwrapped from its variant), or an invalid QVariant for an error.
QVariant ReplyValue(const QDBusMessage& reply);
