#include "platform/color_scheme.h"

#include <gio/gio.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace glimbra::platform {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";
// The start waits this long for the portal at most; a portal still starting up is heard from by its signal.
constexpr int kPortalReadTimeoutMs = 1000;

// A session bus the desktop started. Without one GIO would start a bus of its own on X11, for nothing.
bool session_bus_exists() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime && *runtime && std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

// The portal's value: a uint32, wrapped in one more variant by the older Read method.
std::optional<ColorScheme> scheme_of_portal_value(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  std::optional<ColorScheme> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    const guint32 number = g_variant_get_uint32(inner);
    // Values the portal may add later count as no preference.
    scheme = number == 1 ? ColorScheme::dark : number == 2 ? ColorScheme::light : ColorScheme::no_preference;
  }
  g_variant_unref(inner);
  return scheme;
}

std::optional<ColorScheme> read_portal(GDBusConnection* bus, const char* method) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, kSettingsInterface, method,
                                                g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, kPortalReadTimeoutMs, nullptr, &error);
  if (!reply) {
    const bool older_portal = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (older_portal && std::strcmp(method, "ReadOne") == 0) return read_portal(bus, "Read");
    return std::nullopt;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  auto scheme = scheme_of_portal_value(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return scheme;
}

ColorScheme scheme_of_gnome_setting(GSettings* settings) {
  gchar* nick = g_settings_get_string(settings, kColorScheme);
  const ColorScheme scheme = g_strcmp0(nick, "prefer-dark") == 0    ? ColorScheme::dark
                             : g_strcmp0(nick, "prefer-light") == 0 ? ColorScheme::light
                                                                    : ColorScheme::no_preference;
  g_free(nick);
  return scheme;
}

}  // namespace

struct ColorSchemeWatch::Sources {
  std::function<void()> changed;
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  std::optional<ColorScheme> portal;  // set once the portal has answered or announced a value
  GSettings* gnome_settings = nullptr;
  std::optional<ColorScheme> gnome;

  ColorScheme current() const { return portal ? *portal : gnome.value_or(ColorScheme::no_preference); }

  void take(std::optional<ColorScheme>& source, ColorScheme value) {
    const ColorScheme before = current();
    source = value;
    if (current() != before && changed) changed();
  }

  static void portal_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    auto* self = static_cast<Sources*>(data);
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (g_strcmp0(name_space, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
      if (auto scheme = scheme_of_portal_value(value)) self->take(self->portal, *scheme);
    }
    g_variant_unref(value);
  }

  static void gnome_changed(GSettings* settings, const gchar*, gpointer data) {
    auto* self = static_cast<Sources*>(data);
    self->take(self->gnome, scheme_of_gnome_setting(settings));
  }
};

ColorSchemeWatch::ColorSchemeWatch(std::function<void()> changed) : sources_(std::make_unique<Sources>()) {
  sources_->changed = std::move(changed);
  if (!session_bus_exists()) return;

  sources_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (sources_->bus) {
    // Subscribed before the first read, so a change in between is not missed. The bus delivers it only from the
    // owner of the portal's name.
    sources_->subscription = g_dbus_connection_signal_subscribe(
        sources_->bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
        G_DBUS_SIGNAL_FLAGS_NONE, &Sources::portal_signal, sources_.get(), nullptr);
    if (auto scheme = read_portal(sources_->bus, "ReadOne")) sources_->portal = scheme;
  }

  // GNOME's setting, only where its schema is installed (GSettings ends the process on an unknown schema).
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  GSettingsSchema* schema = schemas ? g_settings_schema_source_lookup(schemas, kGnomeInterface, TRUE) : nullptr;
  if (schema && g_settings_schema_has_key(schema, kColorScheme)) {
    sources_->gnome_settings = g_settings_new_full(schema, nullptr, nullptr);
    sources_->gnome = scheme_of_gnome_setting(sources_->gnome_settings);
    g_signal_connect(sources_->gnome_settings, "changed::color-scheme", G_CALLBACK(&Sources::gnome_changed),
                     sources_.get());
  }
  if (schema) g_settings_schema_unref(schema);
}

ColorSchemeWatch::~ColorSchemeWatch() {
  if (sources_->gnome_settings) {
    g_signal_handlers_disconnect_by_data(sources_->gnome_settings, sources_.get());
    g_object_unref(sources_->gnome_settings);
  }
  if (sources_->subscription) g_dbus_connection_signal_unsubscribe(sources_->bus, sources_->subscription);
  if (sources_->bus) g_object_unref(sources_->bus);
}

ColorScheme ColorSchemeWatch::preference() const { return sources_->current(); }

}  // namespace glimbra::platform
