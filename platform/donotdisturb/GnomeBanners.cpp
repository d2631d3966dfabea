// GLib's headers name struct members "signals", which Qt's keyword would replace.
#include <gio/gio.h>

#include "GnomeBanners.h"

#include <QLibrary>

#include <type_traits>

namespace {

constexpr const char* Schema = "org.gnome.desktop.notifications";
constexpr const char* Key = "show-banners";

// GIO is loaded when GNOME Shell is found, not with the program: loading it
// costs every clock some 160 KiB of memory of its own (measured), which only
// GNOME's needs.
struct Gio {
    decltype(&g_settings_schema_source_get_default) schemaSourceGetDefault = nullptr;
    decltype(&g_settings_schema_source_lookup) schemaSourceLookup = nullptr;
    decltype(&g_settings_schema_has_key) schemaHasKey = nullptr;
    decltype(&g_settings_schema_unref) schemaUnref = nullptr;
    decltype(&g_settings_new_full) settingsNewFull = nullptr;
    decltype(&g_settings_get_boolean) getBoolean = nullptr;
    decltype(&g_signal_connect_data) signalConnectData = nullptr;
    decltype(&g_signal_handlers_disconnect_matched) signalHandlersDisconnectMatched = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;

    bool loaded() const
    {
        return schemaSourceGetDefault && schemaSourceLookup && schemaHasKey && schemaUnref && settingsNewFull
               && getBoolean && signalConnectData && signalHandlersDisconnectMatched && objectUnref;
    }
};

// Never unloaded: GObject's types cannot be.
const Gio* LoadedGio()
{
    static const Gio gio = [] {
        Gio functions;
        QLibrary library(QStringLiteral("gio-2.0"), 0);
        if (!library.load())
            return functions;
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        };
        resolve(functions.schemaSourceGetDefault, "g_settings_schema_source_get_default");
        resolve(functions.schemaSourceLookup, "g_settings_schema_source_lookup");
        resolve(functions.schemaHasKey, "g_settings_schema_has_key");
        resolve(functions.schemaUnref, "g_settings_schema_unref");
        resolve(functions.settingsNewFull, "g_settings_new_full");
        resolve(functions.getBoolean, "g_settings_get_boolean");
        resolve(functions.signalConnectData, "g_signal_connect_data");
        resolve(functions.signalHandlersDisconnectMatched, "g_signal_handlers_disconnect_matched");
        resolve(functions.objectUnref, "g_object_unref");
        return functions;
    }();
    return gio.loaded() ? &gio : nullptr;
}

} // namespace

GnomeBanners::GnomeBanners(QObject* parent)
    : DoNotDisturbSwitch(parent)
{
    const Gio* const gio = LoadedGio();
    if (!gio)
        return;
    // g_settings_new() would end the program for a schema that is not installed.
    GSettingsSchemaSource* const schemas = gio->schemaSourceGetDefault();
    GSettingsSchema* const schema = schemas ? gio->schemaSourceLookup(schemas, Schema, TRUE) : nullptr;
    if (!schema)
        return;
    if (gio->schemaHasKey(schema, Key))
        FSettings = gio->settingsNewFull(schema, nullptr, nullptr);
    gio->schemaUnref(schema);
    if (!FSettings)
        return;
    // GSettings tells of changes only to keys read once the handler is there.
    gio->signalConnectData(FSettings, "changed::show-banners", G_CALLBACK(&GnomeBanners::BannersChanged), this, nullptr,
                           GConnectFlags(0));
    read();
}

GnomeBanners::~GnomeBanners()
{
    if (!FSettings)
        return;
    const Gio* const gio = LoadedGio();
    gio->signalHandlersDisconnectMatched(FSettings, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gio->objectUnref(FSettings);
}

void GnomeBanners::BannersChanged(GSettings*, const char*, void* self)
{
    static_cast<GnomeBanners*>(self)->read();
}

void GnomeBanners::read()
{
    setOn(!LoadedGio()->getBoolean(FSettings, Key));
}
