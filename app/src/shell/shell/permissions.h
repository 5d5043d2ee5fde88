#pragma once
// Access control for the shell's own commands ("plugin:module|command").
// The application's own commands need no grant; every shell command needs
// one, and only window `main` showing the app's own page holds any.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/result.h"

namespace lumra::shell {

struct ShellCommand {
  std::string module;
  std::string command;
  std::string full_name;  // as called: "plugin:window|title"
};

// Splits "plugin:module|command"; nothing when `name` is not of that form.
std::optional<ShellCommand> parse_shell_command(std::string_view name);

// "Command plugin:window|set_size not allowed by ACL".
std::string refusal_text(std::string_view full_name);

// "Command plugin:updater|check is not supported on this platform": for a
// granted command that this shell does not carry out.
std::string unsupported_text(std::string_view full_name);

// Refuses unless the caller is window `main` on a page of the app scheme
// and `granted` holds "module|command".
Status check_permission(const std::set<std::string>& granted, const ShellCommand& cmd,
                        std::string_view window_label, bool page_is_local);

// The commands that the manifest's capability grants window `main`, as
// "module|command".
std::set<std::string> main_window_grants();

}  // namespace lumra::shell
