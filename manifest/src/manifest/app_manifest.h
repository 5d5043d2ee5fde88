#pragma once
// The fixed description of the application that the executable carries.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "manifest/capability.h"
#include "manifest/embedded_assets.h"
#include "manifest/semver.h"

namespace lumra::manifest {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "LUMRA AI";
  int width = 1200, height = 800;
  int min_width = 900, min_height = 600;
  bool has_max_size = false;
  bool centered = false;  // the system places the window
  bool create_at_start = true;
  bool visible = true, focus = true, focusable = true;
  bool decorations = true, resizable = true, maximizable = true, minimizable = true, closable = true;
  bool shadow = true;
  bool drag_drop = true;
  bool link_previews = true, javascript = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool incognito = false, zoom_hotkeys = false, browser_extensions = false, accept_first_mouse = false;
  // No theme override, background colour, user agent, proxy or devtools override.
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // one https URL, or none when no host is configured
  std::string pubkey;                  // Base64 of the minisign public-key file
};

struct AppManifest {
  std::string product_name = "LUMRA AI";
  SemVer version;
  std::string identifier = "ai.lumra.app";
  std::string package_name = "lumra-ai";
  std::string description = "LUMRA AI — Consumer App";
  std::string authors;
  std::string frontend_dist = "../dist";
  std::string dev_url = "http://localhost:5173/";
  std::vector<std::string> bundle_icons;
  std::vector<uint8_t> window_icon_rgba;  // 32 x 32, RGBA
  std::vector<WindowConfig> windows;      // only `main`
  UpdaterConfig updater;
  Capability capability;
  std::string content_security_policy;  // none configured
};

// The application context: the manifest and the embedded interface.
struct AppContext {
  AppManifest manifest;
  EmbeddedAssets assets;
};

inline constexpr const char* kVersion = "0.1.17";

// The updater section for a host and key; no endpoint when the host is empty.
UpdaterConfig updater_config(const std::string& host, const std::string& pubkey);

// The updater section of this build (its LUMRA_UPDATE_HOST and
// LUMRA_UPDATE_PUBKEY settings), unchecked.
UpdaterConfig compiled_updater_config();

// Builds the context. Throws std::runtime_error when the compiled-in
// configuration is unusable (a bad version, a non-https update endpoint,
// a key that is not 152 characters of Base64).
AppContext build_app_context(const EmbeddedAssets& assets);

// The same with a chosen updater section, for tests.
AppContext build_app_context(const EmbeddedAssets& assets, const UpdaterConfig& updater);

// The 32 x 32 window icon: a dark rounded square with three gold sparkles.
std::vector<uint8_t> render_window_icon();

}  // namespace lumra::manifest
