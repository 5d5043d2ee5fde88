/*
 * Builds the function that answers a window request path with the embedded file's bytes, type and
 * response headers, or nothing when the path does not resolve.
 */
#include "main/window_assets.h"

#include "assets/resolve.h"
#include "assets/security_headers.h"

namespace lumra::main {

std::function<std::optional<shell::Asset>(std::string_view path)> window_asset_lookup(
    const manifest::EmbeddedAssets& assets) {
  // Captured by value, so the function does not rely on the caller's reference.
  return [assets](std::string_view path) -> std::optional<shell::Asset> {
    auto resolved = assets::resolve_request(assets, path);
    if (!resolved) return std::nullopt;
    return shell::Asset{std::move(resolved->bytes), std::move(resolved->content_type),
                        assets::response_headers(assets)};
  };
}

}  // namespace lumra::main
