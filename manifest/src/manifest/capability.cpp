/*
 * Holds the permission table of the main window and answers whether a page may call a given shell
 * command. main_window_capability fills the lists, and capability_allows reads them, refusing as
 * soon as one of its checks fails. The two message builders only format text and decide nothing.
 */
#include "manifest/capability.h"

#include <algorithm>

namespace lumra::manifest {

// The window list, local_only and fs_scope are not set here; they come from the struct's defaults.
Capability main_window_capability() {
  Capability c;
  // capability_allows does not consult these names. Adding one here opens nothing until its
  // commands are also listed in grants.
  c.permissions = {"core:path:default",      "core:event:default", "core:window:default",
                   "core:webview:default",   "core:app:default",   "core:image:default",
                   "core:resources:default", "core:menu:default",  "core:tray:default",
                   "dialog:default",         "dialog:allow-open",  "dialog:allow-save",
                   "fs:default",             "fs:allow-home-read", "fs:allow-read-file",
                   "fs:allow-write-file",    "notification:default", "shell:allow-open",
                   "updater:default"};
  // Grants are held per module, so "open" is listed separately under dialog, fs and shell. What is
  // not listed is refused: window has "title" but no "set_title", so "plugin:window|set_title"
  // fails.
  c.grants = {
      {"app", {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
               "remove_listener", "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
                "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
                "is_checked", "set_checked", "set_icon"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                "is_absolute"}},
      {"resources", {"close"}},
      {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
                "set_show_menu_on_left_click"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                  "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                  "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
                  "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
                  "cursor_position", "theme", "is_always_on_top", "activity_name", "scene_identifier",
                  "internal_toggle_maximize"}},
      {"dialog", {"message", "open", "save"}},
      {"fs", {"exists", "fstat", "lstat", "mkdir", "open", "read", "read_dir", "read_file", "read_text_file",
              "read_text_file_lines", "read_text_file_lines_next", "seek", "stat", "unwatch", "watch", "write",
              "write_file"}},
      {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                        "register_action_types", "register_listener", "remove_active", "request_permission",
                        "show"}},
      {"shell", {"open"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
  };
  return c;
}

// Only the caller and the command name are judged. fs_scope plays no part, so a yes for an fs
// command says nothing about the path it is given.
bool capability_allows(const Capability& capability, std::string_view label, bool local_page,
                       std::string_view command) {
  if (capability.local_only && !local_page) return false;
  if (std::find(capability.windows.begin(), capability.windows.end(), label) == capability.windows.end())
    return false;
  constexpr std::string_view kPrefix = "plugin:";
  // A command without the prefix gets false too. The application's own commands need no grant, so
  // for them that answer is no verdict.
  if (!command.starts_with(kPrefix)) return false;
  command.remove_prefix(kPrefix.size());
  // The first bar splits the name: "plugin:window|title" gives module "window" and command
  // "title". A further bar would stay in the command part and match no grant made above.
  size_t bar = command.find('|');
  if (bar == std::string_view::npos) return false;
  auto module = capability.grants.find(command.substr(0, bar));
  if (module == capability.grants.end()) return false;
  // The outer map compares with std::less<> and takes a view directly; the set uses the default
  // comparator, hence the std::string.
  return module->second.contains(std::string(command.substr(bar + 1)));
}

std::string acl_refusal(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

std::string forbidden_path(std::string_view path) { return "forbidden path: " + std::string(path); }

}  // namespace lumra::manifest
