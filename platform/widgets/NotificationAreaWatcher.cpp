/*
 * Follows the X11 system tray through Qt's own xcb connection. The constructor picks the display's
 * default screen, interns the atoms, subscribes to the root window's structure events, and only
 * then reads the current selection owner. After that nativeEventFilter() spots a new tray or the
 * loss of the present one, and setTray() records it in FTray and emits trayChanged(). The docking
 * and visual queries work on that FTray. On another platform the constructor returns early,
 * FConnection and FTray stay null, and every call does nothing or answers false.
 */
#include "NotificationAreaWatcher.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t SystemTrayRequestDock = 0;

// Waits for the server's reply. The 0 asks the server to create a name it does not know yet, so
// the atom can be compared later even if no tray has run so far. A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Counts number down while stepping through the roots: for 1, the first screen lowers it to 0 and
// the second is returned. A number past the last screen gives nullptr.
xcb_screen_t* Screen(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screens.rem; --number, xcb_screen_next(&screens)) {
        if (number == 0)
            return screens.data;
    }
    return nullptr;
}

// Adds to what the program already hears from the window: Qt's own choice
// must stay.
void ListenForStructure(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    // There is no reply when the window no longer exists.
    if (!attributes)
        return;
    // Setting an event mask replaces this client's earlier one for the window, so the new bit is
    // joined to the present mask.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

} // namespace

NotificationAreaWatcher::NotificationAreaWatcher(QObject* parent)
    : QObject(parent)
{
    // The offscreen platform answers for X11 too, with no connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    FConnection = x11 ? x11->connection() : nullptr;
    if (!FConnection)
        return;
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    // A result of 0 means the display name could not be parsed. With DISPLAY ":0.1" the screen
    // number is 1, and the selection below is "_NET_SYSTEM_TRAY_S1".
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    const xcb_screen_t* screen = Screen(FConnection, screenNumber);
    if (!screen)
        return;
    FScreen = screen;
    FSelection = Atom(FConnection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));
    FManager = Atom(FConnection, "MANAGER");
    FOpcode = Atom(FConnection, "_NET_SYSTEM_TRAY_OPCODE");
    // The announcement goes to the root window's structure listeners.
    ListenForStructure(FConnection, screen->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Asked after subscribing, so that a tray starting in between is still announced. With no tray
    // the owner is 0, which setTray() ignores because FTray is already 0.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(FConnection, xcb_get_selection_owner(FConnection, FSelection), nullptr);
    if (owner) {
        setTray(owner->owner);
        std::free(owner);
    }
}

NotificationAreaWatcher::~NotificationAreaWatcher()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

void NotificationAreaWatcher::setTray(uint32_t tray)
{
    if (tray == FTray)
        return;
    FTray = tray;
    // Needed to receive the DestroyNotify that tells of this tray's end.
    if (tray != 0)
        ListenForStructure(FConnection, tray);
    emit trayChanged();
}

bool NotificationAreaWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only says that another client sent the event.
    constexpr uint8_t SentByClient = 0x80;
    // Masking lets a sent event match too: 0xA1 becomes 0x21, a client message.
    switch (event->response_type & ~SentByClient) {
    case XCB_CLIENT_MESSAGE: {
        const auto* announcement = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // MANAGER announces the owner of any manager selection, so data32[1] must name this
        // screen's tray; data32[2] is then its window.
        if (announcement->type == FManager && announcement->format == 32 && announcement->data.data32[1] == FSelection)
            setTray(announcement->data.data32[2]);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (FTray != 0 && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == FTray)
            setTray(0);
        break;
    default: break;
    }
    // Qt still gets each event, the ones handled here included.
    return false;
}

bool NotificationAreaWatcher::trayVisualHasAlpha() const
{
    if (FTray == 0 || !FScreen)
        return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        FConnection,
        xcb_get_property(FConnection, 0, FTray, Atom(FConnection, "_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1),
        nullptr);
    if (!property)
        return false;
    // A tray that sets no such property leaves visual at 0, which matches none of the screen's
    // visuals, and the answer is false.
    const bool named = property->format == 32 && xcb_get_property_value_length(property) >= 4;
    // The value lies inside the reply, so it is copied out before the reply is freed.
    const xcb_visualid_t visual = named ? *static_cast<const xcb_visualid_t*>(xcb_get_property_value(property)) : 0;
    std::free(property);
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(FScreen); depths.rem;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            // A visual does not carry its depth; the list it is found in does, hence the nested
            // walk.
            if (visuals.data->visual_id == visual)
                return depths.data->depth == 32;
        }
    }
    return false;
}

void NotificationAreaWatcher::useParentBackground(WId window) const
{
    if (!FConnection)
        return;
    const uint32_t parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
    xcb_change_window_attributes(FConnection, xcb_window_t(window), XCB_CW_BACK_PIXMAP, &parentRelative);
    xcb_flush(FConnection);
}

void NotificationAreaWatcher::requestDock(WId window) const
{
    if (FTray == 0)
        return;
    xcb_client_message_event_t request;
    // The whole 32-byte event goes out, so unused fields are sent as zeros.
    std::memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = FTray;
    request.type = FOpcode;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = SystemTrayRequestDock;
    request.data.data32[2] = uint32_t(window);
    // With an empty event mask the server delivers the event to the client that created the tray's
    // window.
    xcb_send_event(FConnection, 0, FTray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(FConnection);
}
