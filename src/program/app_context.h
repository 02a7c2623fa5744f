// The program's configuration, compiled in from config/glimbra.json plus the build's update settings.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "ipc/app_handle.h"
#include "platform/self_replace.h"

namespace glimbra {

struct WindowConfig {
  std::string label;
  std::string url;  // the start page among the embedded files
  std::string title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  bool center = false, visible = false, resizable = true, decorations = true;
  Theme theme = Theme::dark;
  Rgba background;
};

// Directive name and its sources, in the order the policy text lists them.
using SecurityPolicy = std::vector<std::pair<std::string, std::string>>;

// clang-tidy 14 follows the Json member's noexcept members into nlohmann's throwing code (llvm-project #54956).
struct AppContext {  // NOLINT(bugprone-exception-escape)
  std::string product_name;
  std::string version;
  std::string identifier;  // the bundle identifier, as platform::kBundleIdentifier names the program's folders
  std::vector<WindowConfig> windows;
  SecurityPolicy policy;
  std::vector<std::string> main_permissions;  // the shell calls the page of window "main" may make
  Json plugins;                               // plugin name to its settings (an object)
};

// The update settings given to the build; both empty when updates are not set up.
struct BuildSettings {
  std::string update_endpoint;
  std::string update_pubkey;
};

BuildSettings compiled_build_settings();

// The text of config/glimbra.json as compiled into the program.
std::string_view compiled_configuration();

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the configuration text and adds the "updater" plugin section when the build has an update endpoint
// and key. Throws ConfigError for a configuration that cannot run.
AppContext build_app_context(std::string_view configuration = compiled_configuration(),
                             const BuildSettings& build = compiled_build_settings());

// Whether the plugin settings hold the key "updater" (its value does not matter).
bool updater_configured(const AppContext& context);

// Whether the program offers updates: the build has an update address and key, and the program runs
// self-contained (`install`, platform::self_install) where the user may replace it. An installed program and the
// build folder report updates as not set up, since no update could ever be installed there.
bool updates_set_up(const AppContext& context, const std::optional<platform::SelfInstall>& install);

// The policy text; `extra_script_sources` are appended to script-src.
std::string security_policy_text(const SecurityPolicy& policy, const std::vector<std::string>& extra_script_sources);

// Replaces a directive's sources, or appends the directive.
void set_policy_directive(SecurityPolicy& policy, const std::string& name, const std::string& sources);

}  // namespace glimbra
