/*
 * Picks the feed address and public key from the build or, failing that, the environment, never
 * mixing the two sources.
 */
#include "updater/settings.h"

#include <cstdlib>

namespace lumra::updater {

Result<UpdaterSettings> updater_settings(const manifest::UpdaterConfig& built, const char* env_url,
                                         const char* env_key) {
  UpdaterSettings settings;
  // One built-in part is enough to rule out the environment, so a half-configured build fails
  // instead of taking the other half from there.
  if (!built.endpoints.empty() || !built.pubkey.empty()) {
    if (built.endpoints.empty() || built.pubkey.empty()) return fail(kNotConfigured);
    settings.feed_url = built.endpoints.front();
    settings.public_key = built.pubkey;
    return settings;
  }
  if (!env_url || !*env_url || !env_key || !*env_key) return fail(kNotConfigured);
  settings.feed_url = env_url;
  settings.public_key = env_key;
  return settings;
}

Result<UpdaterSettings> configured_updater() {
  return updater_settings(manifest::compiled_updater_config(), std::getenv("LUMRA_UPDATE_URL"),
                          std::getenv("LUMRA_UPDATE_PUBKEY"));
}

}  // namespace lumra::updater
