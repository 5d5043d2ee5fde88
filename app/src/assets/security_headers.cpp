/*
 * Builds the response headers from the build's own script hashes, so the policy follows the
 * embedded files.
 */
#include "assets/security_headers.h"

namespace lumra::assets {

std::string content_security_policy(const manifest::EmbeddedAssets& assets) {
  std::string scripts = "script-src 'self'";
  // Hashes are appended as they stand, so each must already carry its single quotes.
  for (std::string_view hash : assets.script_hashes)
    if (!hash.empty()) scripts += " " + std::string(hash);
  return scripts + "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

std::vector<std::pair<std::string, std::string>> response_headers(const manifest::EmbeddedAssets& assets) {
  return {
      {"Content-Security-Policy", content_security_policy(assets)},
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
  };
}

}  // namespace lumra::assets
