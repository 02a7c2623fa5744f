// The web view's schemes: app://localhost/ serves the page, the back end's own schemes answer from its handlers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "shell/builder.h"

// WebKit's own struct tag, declared here so that this header needs no WebKit header.
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

inline constexpr const char* kAppOrigin = "app://localhost";

// Answers a request on app://localhost/ for a path such as "/index.html".
using PageSource = std::function<SchemeResponse(std::string_view path)>;

// Answers a request on app://; anything but the host "localhost" is not found.
void serve_app_scheme(const PageSource& page, WebKitURISchemeRequest* request);

// Hands a request on one of the back end's schemes to its handler, which may answer later from any thread;
// `window_label` names the window whose view asked.
void serve_custom_scheme(AppHandle& app, const SchemeHandler& handler, std::string window_label,
                         WebKitURISchemeRequest* request);

}  // namespace glimbra::shell
