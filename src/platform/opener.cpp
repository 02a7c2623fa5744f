/*
 * Opens files and URLs with GIO's default applications, and reveals items by a D-Bus call to the
 * session's FileManager1 service, opening the parent folder when that call fails. The startup id
 * for that call comes from a callback kept under a mutex, so it may be set from any thread.
 */
#include "platform/opener.h"

#include <gio/gio.h>

#include <mutex>

namespace glimbra::platform {

namespace {

struct StartupIdSource {
  std::mutex mutex;
  std::function<std::string()> source;
};

StartupIdSource& startup_id_source() {
  static StartupIdSource shared;
  return shared;
}

// The callback is copied under the lock and run outside it, so a slow source, or one that sets a
// new source, never holds the mutex.
std::string startup_id() {
  std::function<std::string()> source;
  {
    std::lock_guard lock(startup_id_source().mutex);
    source = startup_id_source().source;
  }
  return source ? source() : std::string();
}

std::optional<std::string> launch_uri(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return std::nullopt;
  // GIO may fail without setting an error; the fixed text keeps the result from being empty.
  std::string text = error ? error->message : "no application can open it";
  g_clear_error(&error);
  return text;
}

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri;
  g_free(uri);
  g_object_unref(file);
  return text;
}

bool show_items(const std::string& uri) {
  // Any failure here or in the call (no bus, no service, no reply within 5000 ms) returns false,
  // and reveal_item falls back.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  const char* uris[] = {uri.c_str(), nullptr};
  const std::string id = startup_id();
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

std::optional<std::string> open_path(const std::filesystem::path& path) { return launch_uri(file_uri(path).c_str()); }

std::optional<std::string> open_url(const std::string& url) {
  // The scheme's letter case does not matter (HTTPS://... is a web address too).
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  g_free(scheme);
  if (!web) return "not a web address";
  return launch_uri(url.c_str());
}

std::optional<std::string> reveal_item(const std::filesystem::path& path) {
  if (show_items(file_uri(path))) return std::nullopt;
  // A path without a parent, such as a bare file name, is opened itself.
  return open_path(path.has_parent_path() ? path.parent_path() : path);
}

void set_startup_id_source(std::function<std::string()> source) {
  std::lock_guard lock(startup_id_source().mutex);
  startup_id_source().source = std::move(source);
}

}  // namespace glimbra::platform
