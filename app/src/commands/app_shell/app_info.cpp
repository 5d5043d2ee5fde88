/*
 * Builds the identity answer; app_info takes its version from version_text, so both commands that
 * show a version agree.
 */
#include "commands/app_shell/app_info.h"

#include "manifest/app_manifest.h"

namespace lumra::app_shell {

std::string version_text() {
  auto version = manifest::parse_semver(manifest::kVersion);
  // A manifest version that does not parse is shown as it is written.
  return version ? version->text() : std::string(manifest::kVersion);
}

nlohmann::ordered_json app_info() {
  nlohmann::json info;  // sorted keys, as a map-built answer has them
  info["copyright"] = LUMRA_COPYRIGHT;
  info["name"] = "LUMRA AI";
  info["platform"] = "linux";
  info["third_party"] = LUMRA_THIRD_PARTY;
  info["version"] = version_text();
  return nlohmann::ordered_json(info);
}

}  // namespace lumra::app_shell
