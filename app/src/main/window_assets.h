#pragma once
// The embedded interface as the window's app scheme serves it: the files of
// the asset table with their types and the security headers of every page.
#include <functional>
#include <optional>
#include <string_view>

#include "manifest/app_manifest.h"
#include "shell/shell_host.h"

namespace lumra::main {

std::function<std::optional<shell::Asset>(std::string_view path)> window_asset_lookup(
    const manifest::EmbeddedAssets& assets);

}  // namespace lumra::main
