/*
 * Carries bus calls without blocking: AskBus() passes the finished reply, error or not, to a
 * callback, which can use ReplyValue() to get a plain value out of it.
 */
#include "BusQuestion.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>

void AskBus(const QDBusConnection& bus, QDBusMessage question, QObject* context,
            std::function<void(const QDBusMessage&)> onReply)
{
    question.setAutoStartService(false);
    // Owned by the context, so a pending reply dies with it.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(question), context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context, [pending, onReply = std::move(onReply)] {
        pending->deleteLater();
        onReply(pending->reply());
    });
}

QVariant ReplyValue(const QDBusMessage& reply)
{
    // An error can carry its text as first argument, so the type is checked too.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariant value = reply.arguments().constFirst();
    return value.metaType() == QMetaType::fromType<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}
