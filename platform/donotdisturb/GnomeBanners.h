#pragma once

#include "DoNotDisturbSwitch.h"

typedef struct _GSettings GSettings;

// GNOME's «Не беспокоить»: the desktop's setting
// org.gnome.desktop.notifications show-banners turned off. Read and followed
// through GSettings, which reads the settings' store itself and hears of
// its changes on the bus without the program waiting for either; its word
// comes through GLib's main loop, which Qt's event loop runs. Without GIO or
// the schema (no GNOME here) it is never on. GLib's connection to the session
// bus, which GSettings opens, ends the program with SIGTERM when the bus
// goes away, as it does at the end of the session.
class GnomeBanners : public DoNotDisturbSwitch {
    Q_OBJECT

public:
    explicit GnomeBanners(QObject* parent = nullptr);
    ~GnomeBanners() override;

private:
    static void BannersChanged(GSettings* settings, const char* key, void* self);
    void read();

    GSettings* FSettings = nullptr;
};
