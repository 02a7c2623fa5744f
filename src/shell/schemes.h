// The web view's schemes: app://localhost/ serves the page, the back end's own schemes answer from its handlers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "shell/builder.h"

// WebKit's own declaration of the request type, so this header needs no webkit2.h.
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

inline constexpr const char* kAppOrigin = "app://localhost";

// Answers a request on app://localhost/ for a path such as "/index.html".
using PageSource = std::function<SchemeResponse(std::string_view path)>;

// Answers a request on app://; anything but the host "localhost" is not found.
void serve_app_scheme(const PageSource& page, WebKitURISchemeRequest* request);

// The path under the app origin where the page fetches the large replies the window parked for it.
inline constexpr std::string_view kParkedReplyPath = "/reply/";

// The token of a request for a parked reply (app://localhost/reply/<token>); nothing for any other address.
std::optional<std::string> parked_reply_token(WebKitURISchemeRequest* request);

// Whether the request comes from the app origin's own page: a GET from a view showing the page, with no other
// origin named in its headers.
bool request_from_own_page(WebKitURISchemeRequest* request);

// Answers with a parked reply's deflated bytes read in place, without a copy; null answers "not found".
void finish_with_parked_reply(WebKitURISchemeRequest* request, std::shared_ptr<const std::string> deflated);

// Hands a request on one of the back end's schemes to its handler, which may answer later from any thread;
// `window_label` names the window whose view asked.
void serve_custom_scheme(AppHandle& app, const SchemeHandler& handler, std::string window_label,
                         WebKitURISchemeRequest* request);

}  // namespace glimbra::shell
