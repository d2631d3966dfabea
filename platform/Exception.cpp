/*
 * Encodes the message once, so what() only returns stored bytes.
 */
#include "Exception.h"

Exception::Exception(const QString& message)
    : FMessage(message), FUtf8(message.toUtf8())
{
}
