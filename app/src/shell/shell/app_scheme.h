#pragma once
// The app's own URL scheme: window `main` loads the embedded interface from
// lumra://localhost/…, a secure, CORS-enabled origin of its own.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/shell_host.h"

namespace lumra::shell {

inline constexpr std::string_view kAppScheme = "lumra";
inline constexpr std::string_view kAppOrigin = "lumra://localhost";

using AssetLookup = std::function<std::optional<Asset>(std::string_view path)>;

// True for addresses on the app's own origin.
bool is_app_uri(std::string_view uri);

// Serves `lookup` on `context`; `lookup` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetLookup* lookup);

}  // namespace lumra::shell
