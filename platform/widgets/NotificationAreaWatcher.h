#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWidget>

#include <cstdint>

struct xcb_connection_t;

// Tells when the X11 notification area (the system tray's selection owner)
// appears or goes away, a panel that starts after the program (autostart
// races it) or restarts, and asks it to take an icon. A tray announces
// itself to every client (the MANAGER message, which names its window) and
// is gone when that window is destroyed; both arrive among the program's own
// events, so that watching costs nothing and never waits for the panel.
// Without X11 (Wayland, offscreen) there is none.
class NotificationAreaWatcher : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit NotificationAreaWatcher(QObject* parent = nullptr);
    ~NotificationAreaWatcher() override;

    bool isAvailable() const { return FTray != 0; }

    // The system-tray protocol's dock request: the tray embeds the window.
    void requestDock(WId window) const;

    // The tray asks for icons in a visual with an alpha channel (a panel
    // that composites): an icon's window can be transparent around its
    // picture. Asked of the X server, which answers at once.
    bool trayVisualHasAlpha() const;
    // Without that visual: the window's background is its parent's (the
    // tray's) wherever the X server exposes it, as the protocol intends.
    void useParentBackground(WId window) const;

signals:
    // Another tray, or none: an icon docked in the last one is gone with it.
    void trayChanged();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void setTray(uint32_t tray);

    xcb_connection_t* FConnection = nullptr;
    uint32_t FSelection = 0;
    uint32_t FManager = 0;
    uint32_t FOpcode = 0;
    uint32_t FTray = 0;
    const struct xcb_screen_t* FScreen = nullptr;
};
