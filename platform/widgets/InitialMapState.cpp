/*
 * Rewrites the state that a window's WM_HINTS property asks the window manager to start it in. The
 * property is read whole, changed in a local copy and written back, so the other hints keep their
 * values.
 */
#include "InitialMapState.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// ICCCM's WM_HINTS: flags first, the initial state third.
constexpr uint32_t StateHint = 1u << 1;
constexpr uint32_t NormalState = 1;
constexpr uint32_t IconicState = 3;
constexpr int HintsLength = 9;

} // namespace

void setMapsAsIcon(QWidget& window, bool icon)
{
    // winId() would create a native window for a widget that has none yet, so such a widget is
    // left alone.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, HintsLength), nullptr);
    if (!reply)
        return;
    uint32_t hints[HintsLength] = {};
    // A missing property has format 0 and fails here; a full one is 9 * 4 = 36 bytes.
    if (reply->format == 32 && xcb_get_property_value_length(reply) == int(sizeof hints)) {
        std::memcpy(hints, xcb_get_property_value(reply), sizeof hints);
        const uint32_t state = icon ? IconicState : NormalState;
        // The state counts only with its flag set: flags 1 and state 0 become 3 and 3 for an icon.
        if (!(hints[0] & StateHint) || hints[2] != state) {
            hints[0] |= StateHint;
            hints[2] = state;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                                HintsLength, hints);
            xcb_flush(connection);
        }
    }
    std::free(reply);
}
