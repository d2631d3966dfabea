/*
 * Draws an icon into the pixel form that status-notifier hosts read, and moves the tray and menu
 * structures in and out of D-Bus messages. The order in which an operator streams the fields is
 * the structure's signature on the bus, so each writer, its reader and the protocol must agree on
 * it. Nested types go through one another's operators, which Qt finds once RegisterTrayDBusTypes()
 * has run.
 */
#include "TrayDBusTypes.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QtEndian>

// An icon that yields no image at a size contributes nothing for it, so an empty icon gives an
// empty list.
StatusNotifierPixmaps StatusNotifierPixmapsOf(const QIcon& icon)
{
    StatusNotifierPixmaps pixmaps;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        // ARGB32 carries straight alpha, so the conversion also undoes any premultiplied colours
        // of the pixmap.
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        // The image's own width and height are recorded below, as an icon may return another size
        // than the one asked for.
        if (image.isNull())
            continue;
        // Of the exact size: a resize from empty would round each up to a power of two, kept for the program's life.
        StatusNotifierPixmap pixmap{image.width(), image.height(),
                                    QByteArray(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized)};
        auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            // constScanLine() reads without detaching, so the image data is not copied.
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // Each pixel is one 32-bit word, 0xAARRGGBB. Opaque red, 0xFFFF0000, is stored as the
            // bytes FF FF 00 00 whatever the machine's byte order.
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap)
{
    // Signature (iiay): two integers and a byte array.
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip)
{
    // Signature (sa(iiay)ss); the pixmaps go through the operator above.
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

// The children travel as variants, each holding a layout item of its own.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item)
{
    // Signature (ia{sv}av). A D-Bus signature cannot refer to itself, so a structure of unbounded
    // depth needs the variants.
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is given up front, so an entry without children still writes a correctly
    // typed empty array.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // Wrapping a child calls this operator again for it, down to the entries without children.
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // The loop appends, so children left in a reused item would otherwise stay in front of the new
    // ones.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant holds the child still marshalled; the cast runs this operator on it and so
        // descends one level.
        item.children.append(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item)
{
    // Signature (ia{sv}): the layout item without its children.
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    // Signature (isvu). The event's data is a QDBusVariant, so its type may differ from event to
    // event.
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

void RegisterTrayDBusTypes()
{
    // The initialiser of a function's static runs once, even when several threads call at the same
    // time.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmaps>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        // Qt finds an exported method's arguments by the names written in
        // its declaration; without the alias EventGroup is left out.
        qRegisterMetaType<DBusMenuEventList>("DBusMenuEventList");
        return true;
    }();
    Q_UNUSED(registered);
}
