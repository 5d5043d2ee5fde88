/*
 * Assembles the application context from fixed values, the build's updater settings and the
 * embedded interface. The one-argument build_app_context passes the compiled settings to the
 * two-argument form, which parses the version and checks the updater section before storing
 * either. A bad value throws, so no half-filled context reaches the caller.
 */
#include "manifest/app_manifest.h"

#include <stdexcept>

namespace lumra::manifest {
namespace {

// Tests characters only: empty text passes, and length is left to check_updater.
bool is_base64(const std::string& text) {
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

void check_updater(const UpdaterConfig& updater) {
  for (const auto& endpoint : updater.endpoints) {
    if (!endpoint.starts_with("https://")) throw std::runtime_error("update endpoint must use https: " + endpoint);
  }
  // An empty key skips the check, so a build without one still gets its context.
  if (!updater.pubkey.empty() && (updater.pubkey.size() != 152 || !is_base64(updater.pubkey))) {
    throw std::runtime_error("update public key must be 152 characters of Base64");
  }
}

}  // namespace

UpdaterConfig updater_config(const std::string& host, const std::string& pubkey) {
  UpdaterConfig config;
  if (!host.empty()) config.endpoints.push_back("https://" + host + "/functions/v1/update-manifest?channel=stable");
  config.pubkey = pubkey;
  return config;
}

UpdaterConfig compiled_updater_config() { return updater_config(LUMRA_UPDATE_HOST, LUMRA_UPDATE_PUBKEY); }

AppContext build_app_context(const EmbeddedAssets& assets) {
  return build_app_context(assets, compiled_updater_config());
}

AppContext build_app_context(const EmbeddedAssets& assets, const UpdaterConfig& updater) {
  AppContext context;
  AppManifest& m = context.manifest;
  auto version = parse_semver(kVersion);
  if (!version) throw std::runtime_error(std::string("invalid version: ") + kVersion);
  m.version = *version;
  m.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                    "icons/icon.ico"};
  m.window_icon_rgba = render_window_icon();
  // The default label must stay in the capability's window list, or capability_allows refuses this
  // window everything.
  m.windows.push_back(WindowConfig{});
  check_updater(updater);
  m.updater = updater;
  m.capability = main_window_capability();
  // This copies spans, not bytes, so the asset data must outlive the context.
  context.assets = assets;
  return context;
}

}  // namespace lumra::manifest
