/*
 * Decides whether a shell command may run: the full name is split into module and command, and the
 * pair is looked up in the set of grants built from the manifest.
 */
#include "shell/permissions.h"

#include "manifest/capability.h"

namespace lumra::shell {

std::optional<ShellCommand> parse_shell_command(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  auto bar = rest.find('|');
  // For "plugin:window|title" the rest is "window|title" and bar is 6. An empty half, as in
  // "plugin:|title" or "plugin:window|", gives nothing; a second bar stays part of the command.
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
  // The key must be joined exactly as check_permission joins it, or no grant would ever match.
  for (const auto& [module, commands] : manifest::main_window_capability().grants)
    for (const auto& c : commands) out.insert(module + "|" + c);
  return out;
}

}  // namespace lumra::shell
