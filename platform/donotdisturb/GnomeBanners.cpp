// GLib's headers name struct members "signals", which Qt's keyword would replace.
#include <gio/gio.h>

#include "GnomeBanners.h"

namespace {

constexpr const char* Schema = "org.gnome.desktop.notifications";
constexpr const char* Key = "show-banners";

} // namespace

GnomeBanners::GnomeBanners(QObject* parent)
    : DoNotDisturbSwitch(parent)
{
    // g_settings_new() would end the program for a schema that is not installed.
    GSettingsSchemaSource* const schemas = g_settings_schema_source_get_default();
    GSettingsSchema* const schema = schemas ? g_settings_schema_source_lookup(schemas, Schema, TRUE) : nullptr;
    if (!schema)
        return;
    if (g_settings_schema_has_key(schema, Key))
        FSettings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    if (!FSettings)
        return;
    // GSettings tells of changes only to keys read once the handler is there.
    g_signal_connect(FSettings, "changed::show-banners", G_CALLBACK(&GnomeBanners::BannersChanged), this);
    read();
}

GnomeBanners::~GnomeBanners()
{
    if (!FSettings)
        return;
    g_signal_handlers_disconnect_by_data(FSettings, this);
    g_object_unref(FSettings);
}

void GnomeBanners::BannersChanged(GSettings*, const char*, void* self)
{
    static_cast<GnomeBanners*>(self)->read();
}

void GnomeBanners::read()
{
    setOn(!g_settings_get_boolean(FSettings, Key));
}
