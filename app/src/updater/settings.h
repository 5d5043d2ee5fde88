#pragma once
// Where updates come from and the key that signs them.
#include <string>

#include "manifest/app_manifest.h"
#include "common/result.h"

namespace lumra::updater {

inline constexpr const char* kNotConfigured = "Updates are not configured in this build";

struct UpdaterSettings {
  std::string feed_url;    // the update feed's address
  std::string public_key;  // Base64 of the minisign public-key file
};

// A build with an update host or key uses its own settings (the manifest's
// updater section); a build with neither reads LUMRA_UPDATE_URL (the feed
// address) and LUMRA_UPDATE_PUBKEY (the key) from the environment. Both
// parts must be there: otherwise kNotConfigured.
Result<UpdaterSettings> updater_settings(const manifest::UpdaterConfig& built, const char* env_url,
                                         const char* env_key);

// The settings of this build and process.
Result<UpdaterSettings> configured_updater();

}  // namespace lumra::updater
