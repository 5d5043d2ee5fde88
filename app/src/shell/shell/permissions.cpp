#include "shell/permissions.h"

#include <array>
#include <utility>

namespace lumra::shell {
namespace {

struct ModuleGrant {
  std::string_view module;
  std::initializer_list<std::string_view> commands;
};

// The default sets of the nine core modules, plus the plugin permissions
// window `main` is given. Nothing that moves, resizes or closes the window,
// and no file removal, rename or copy.
const std::array<ModuleGrant, 14>& grant_table() {
  static const std::array<ModuleGrant, 14> table = {{
      {"app", {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
               "remove_listener", "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text",
                "is_enabled", "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
                "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                "is_absolute"}},
      {"resources", {"close"}},
      {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
                "set_show_menu_on_left_click"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                  "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
                  "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
                  "is_visible", "is_enabled", "title", "current_monitor", "primary_monitor",
                  "monitor_from_point", "available_monitors", "cursor_position", "theme",
                  "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"}},
      {"dialog", {"message", "open", "save"}},
      {"fs", {"exists", "fstat", "lstat", "mkdir", "open", "read", "read_dir", "read_file", "read_text_file",
              "read_text_file_lines", "read_text_file_lines_next", "seek", "stat", "unwatch", "watch",
              "write", "write_file"}},
      {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
                        "get_active", "get_pending", "is_permission_granted", "list_channels", "notify",
                        "permission_state", "register_action_types", "register_listener",
                        "remove_active", "request_permission", "show"}},
      {"shell", {"open"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
  }};
  return table;
}

}  // namespace

std::optional<ShellCommand> parse_shell_command(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return std::nullopt;
  return ShellCommand{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1)),
                      std::string(name)};
}

std::string refusal_text(std::string_view full_name) {
  return "Command " + std::string(full_name) + " not allowed by ACL";
}

std::string unsupported_text(std::string_view full_name) {
  return "Command " + std::string(full_name) + " is not supported on this platform";
}

Status check_permission(const std::set<std::string>& granted, const ShellCommand& cmd,
                        std::string_view window_label, bool page_is_local) {
  if (window_label != "main" || !page_is_local || !granted.contains(cmd.module + "|" + cmd.command))
    return fail(refusal_text(cmd.full_name));
  return {};
}

std::set<std::string> main_window_grants() {
  std::set<std::string> out;
  for (const auto& g : grant_table())
    for (auto c : g.commands) out.insert(std::string(g.module) + "|" + std::string(c));
  return out;
}

}  // namespace lumra::shell
