/*
 * Copies the manifest's identity, first window, icon and granted commands into a ShellHost;
 * further window entries are not read.
 */
#include "shell/manifest_host.h"

#include <algorithm>

namespace lumra::shell {

void apply_manifest(ShellHost& host, const manifest::AppManifest& m) {
  host.product_name = m.product_name;
  host.version = m.version.text();
  host.identifier = m.identifier;
  if (!m.windows.empty()) {
    const manifest::WindowConfig& w = m.windows.front();
    host.window.label = w.label;
    host.window.title = w.title;
    host.window.start_page = w.url;
    host.window.width = w.width;
    host.window.height = w.height;
    host.window.min_width = w.min_width;
    host.window.min_height = w.min_height;
    host.window.resizable = w.resizable;
  }
  host.window.icon_rgba.assign(m.window_icon_rgba.begin(), m.window_icon_rgba.end());
  // Cleared before the label test, so a capability that does not list this window leaves it with
  // no grants at all.
  host.granted.clear();
  const auto& cap = m.capability;
  if (std::find(cap.windows.begin(), cap.windows.end(), host.window.label) == cap.windows.end()) return;
  // Grants are stored flat: command "read" of module "fs" becomes "fs|read".
  for (const auto& [module, commands] : cap.grants)
    for (const auto& c : commands) host.granted.insert(module + "|" + c);
}

}  // namespace lumra::shell
