#pragma once
// The one capability of window `main`: which of the window shell's own
// commands ("plugin:{module}|{command}") its page may call, and which files
// the file-system plugin lets it touch. The application's own commands need
// no grant.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::manifest {

struct Capability {
  std::string identifier = "main-capability";
  std::vector<std::string> windows = {"main"};
  bool local_only = true;  // pages of the embedded interface only
  std::vector<std::string> permissions;  // as written, e.g. "core:window:default"
  // Resolved grants: module -> commands.
  std::map<std::string, std::set<std::string>, std::less<>> grants;
  // File-system scope allow list; "$HOME" stands for the home folder.
  std::vector<std::string> fs_scope = {"$HOME", "$HOME/*"};
};

Capability main_window_capability();

// True when the page of window `label` (its origin local or not) may call
// `command`, written in full: "plugin:window|title".
bool capability_allows(const Capability& capability, std::string_view label, bool local_page,
                       std::string_view command);

// "Command {command} not allowed by ACL"
std::string acl_refusal(std::string_view command);

// "forbidden path: {path}"
std::string forbidden_path(std::string_view path);

}  // namespace lumra::manifest
