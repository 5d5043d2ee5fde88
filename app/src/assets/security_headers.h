#pragma once
// The headers every response of the interface carries, in the window's
// own scheme and over the loopback bridge alike. The policy lets scripts
// come only from the application itself (the entry page's inline boot
// script by its hash), allows no plugins and lets no other page frame the
// interface, so a page the user visits cannot overlay it or trick clicks.
#include <string>
#include <utility>
#include <vector>

#include "manifest/embedded_assets.h"

namespace lumra::assets {

// "script-src 'self' 'sha256-…'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'"
std::string content_security_policy(const manifest::EmbeddedAssets& assets);

// Content-Security-Policy, X-Frame-Options (for engines without
// frame-ancestors) and X-Content-Type-Options.
std::vector<std::pair<std::string, std::string>> response_headers(const manifest::EmbeddedAssets& assets);

}  // namespace lumra::assets
