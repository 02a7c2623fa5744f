/*
 * Parses the host's JSON configuration into an AppContext: product fields, windows, the security
 * policy's directives, permissions and plugins. A missing key, a wrong type or a bad value throws
 * ConfigError with a text that names it. The build's update endpoint and public key must both be
 * given or both be empty, and the endpoint must use https; when given, they set the "updater"
 * plugin entry. The policy is kept as name/sources pairs, which set_policy_directive edits and
 * security_policy_text renders as one header text.
 */
#include "program/app_context.h"

namespace glimbra {

namespace {

// The key must be present, and a failed type conversion becomes a ConfigError naming the key.
template <class T>
T read(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) throw ConfigError(std::string("configuration lacks \"") + key + "\"");
  try {
    return found->get<T>();
  } catch (const Json::exception&) {
    throw ConfigError(std::string("configuration key \"") + key + "\" has the wrong type");
  }
}

// Only an absent key takes the fallback; a present key of the wrong type still throws.
template <class T>
T read_or(const Json& object, const char* key, T fallback) {
  return object.contains(key) ? read<T>(object, key) : fallback;
}

// The match is exact, so "Dark" throws.
Theme read_theme(const std::string& text) {
  if (text == "dark") return Theme::dark;
  if (text == "light") return Theme::light;
  throw ConfigError("configuration has an unknown theme \"" + text + "\"");
}

WindowConfig read_window(const Json& entry) {
  WindowConfig window;
  window.label = read<std::string>(entry, "label");
  window.url = read<std::string>(entry, "url");
  window.title = read<std::string>(entry, "title");
  window.width = read<int>(entry, "width");
  window.height = read<int>(entry, "height");
  window.min_width = read_or(entry, "minWidth", 0);
  window.min_height = read_or(entry, "minHeight", 0);
  window.center = read_or(entry, "center", false);
  window.visible = read_or(entry, "visible", true);
  window.resizable = read_or(entry, "resizable", true);
  window.decorations = read_or(entry, "decorations", true);
  window.theme = read_theme(read_or<std::string>(entry, "theme", "dark"));
  auto background = parse_hex_color(read<std::string>(entry, "backgroundColor"));
  if (!background) throw ConfigError("configuration has a malformed backgroundColor");
  window.background = *background;
  return window;
}

}  // namespace

BuildSettings compiled_build_settings() { return {GLIMBRA_UPDATE_ENDPOINT, GLIMBRA_UPDATE_PUBKEY}; }

AppContext build_app_context(std::string_view configuration, const BuildSettings& build) {
  // With exceptions off, malformed text yields a value that is not an object, so bad JSON and a
  // non-object both end here.
  Json config = Json::parse(configuration, nullptr, false);
  if (!config.is_object()) throw ConfigError("configuration is not a JSON object");
  AppContext context;
  context.product_name = read<std::string>(config, "productName");
  context.version = read<std::string>(config, "version");
  context.identifier = read<std::string>(config, "identifier");
  const Json windows = read<Json>(config, "windows");
  for (const auto& entry : windows) context.windows.push_back(read_window(entry));
  const Json policy = read<Json>(read<Json>(config, "security"), "csp");
  for (const auto& [name, sources] : policy.items()) {
    if (!sources.is_string()) throw ConfigError("policy directive " + name + " is not a text");
    context.policy.emplace_back(name, sources.get<std::string>());
  }
  // "permissions" must exist even though its "main" list may be left out.
  auto permissions = read<Json>(config, "permissions");
  context.main_permissions = read_or<std::vector<std::string>>(permissions, "main", {});
  context.plugins = read_or<Json>(config, "plugins", Json::object());
  if (!context.plugins.is_object()) throw ConfigError("configuration key \"plugins\" has the wrong type");

  // Both empty means no updater; one without the other throws.
  bool has_endpoint = !build.update_endpoint.empty(), has_key = !build.update_pubkey.empty();
  if (has_endpoint != has_key) throw ConfigError("updates need both an endpoint and a public key");
  if (has_endpoint) {
    if (build.update_endpoint.rfind("https://", 0) != 0) throw ConfigError("the update endpoint must be https");
    // This replaces any "updater" entry the configuration itself gave.
    context.plugins["updater"] = {{"endpoints", Json::array({build.update_endpoint})},
                                  {"pubkey", build.update_pubkey},
                                  {"requireSignedVersion", true}};
  }
  return context;
}

bool updater_configured(const AppContext& context) {
  return context.plugins.is_object() && context.plugins.contains("updater");
}

bool updates_set_up(const AppContext& context, const std::optional<platform::SelfInstall>& install) {
  return updater_configured(context) && install.has_value();
}

// Directives are joined by "; ", and the extra sources go only after script-src: {default-src
// 'self'}, {script-src 'self'} with extra "x" gives "default-src 'self'; script-src 'self' x".
// Without a script-src directive the extras appear nowhere.
std::string security_policy_text(const SecurityPolicy& policy, const std::vector<std::string>& extra_script_sources) {
  std::string text;
  for (const auto& [name, sources] : policy) {
    if (!text.empty()) text += "; ";
    text += name;
    text += ' ';
    text += sources;
    if (name == "script-src") {
      for (const auto& source : extra_script_sources) {
        text += ' ';
        text += source;
      }
    }
  }
  return text;
}

// Replaces the sources of the first directive with this name, keeping its place; a new name goes
// at the end.
void set_policy_directive(SecurityPolicy& policy, const std::string& name, const std::string& sources) {
  for (auto& [existing, value] : policy) {
    if (existing == name) {
      value = sources;
      return;
    }
  }
  policy.emplace_back(name, sources);
}

}  // namespace glimbra
