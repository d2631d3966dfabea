#pragma once

#include "DoNotDisturb.h"
#include "DoNotDisturbSwitch.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <vector>

// The desktop's "do not disturb", followed from the notification server that
// runs (the owner of org.freedesktop.Notifications), as each desktop keeps it:
// - any server's Inhibited property (KDE Plasma's switch, which it also turns
//   on while a full-screen window has the focus);
// - GNOME Shell's: org.gnome.desktop.notifications show-banners;
// - Xfce's notification daemon's: "/do-not-disturb" in its xfconf channel;
// - dunst's paused state;
// - mako's "do-not-disturb" mode.
// A desktop's setting counts only while its own server runs: a GNOME switch
// left on is not the word of a Plasma session on the same account. No server,
// or one that has none of these, silences nothing. Nothing here waits for
// the bus or asks it at intervals: every question is sent and its answer
// taken when it comes, and changes arrive as the desktop announces them.
class DesktopDoNotDisturb : public DoNotDisturb {
    Q_OBJECT

public:
    // Joins the session bus on a thread of its own: a stopped bus answers
    // the first call after 25 s. Off until then.
    explicit DesktopDoNotDisturb(QObject* parent = nullptr);
    // On a bus already joined.
    explicit DesktopDoNotDisturb(const QDBusConnection& bus, QObject* parent = nullptr);

    bool isOn() const override { return FOn; }
    void aboutToSpeak() override;

    // The running server's name as it gives it ("Plasma", "gnome-shell",
    // "Xfce Notify Daemon", "dunst", "mako"), once it has; empty otherwise.
    QString serverName() const { return FServerName; }

signals:
    // The server that runs has said who it is, or none runs.
    void serverChanged();

private:
    void follow(const QDBusConnection& bus);
    void ownerChanged(const QString& owner);
    void identified(const QString& owner, const QString& name);
    void add(std::unique_ptr<DoNotDisturbSwitch> theSwitch);
    void update();

    QDBusConnection FBus;
    bool FOwnerKnown = false;
    QString FOwner; // empty: no server runs
    QString FServerName;
    std::vector<std::unique_ptr<DoNotDisturbSwitch>> FSwitches;
    bool FOn = false;
};
