#pragma once
// The folders of the user's home that the file tools may read. A path is
// judged by where it really leads (links followed, ".." resolved) and the
// operation then opens exactly that place without following any link, so
// what was judged is what gets read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::files {

// Folders directly under home that are open to the tools.
inline constexpr std::string_view kAllowedHomeFolders[] = {"Desktop", "Documents", "Downloads", "Projects",
                                                           "Developer", "Code", "repos", "src", "work"};
// Places under home that stay closed even though they are in home.
inline constexpr std::string_view kDeniedHomePaths[] = {
    ".ssh", ".gnupg", ".aws", ".config", ".env", "Library/Keychains", "Library/Cookies",
    "Library/Application Support/lumra-ai"};
inline constexpr std::string_view kDeniedSystemFolders[] = {"/etc", "/var", "/private", "/System", "/usr"};

// The rule's places, resolved once for one operation.
struct Sandbox {
  // The resolved home; none when it is unknown, empty, relative or the
  // root folder, and then every path is refused.
  std::optional<std::string> home;
  // What "~" expands to: the home as given, or "/" without a usable one.
  std::string home_text = "/";
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
  // The application's own data and library folders: closed even where they
  // lie inside an allowed folder.
  std::vector<std::string> private_dirs;
  // The account database whose homes count as homes beside the user's, for
  // the closed places of other homes an allowed folder reaches.
  std::string accounts_file = "/etc/passwd";
};

// `home` as the system gives it; `private_dirs` are the application's own
// folders (absolute; others are ignored).
Sandbox make_sandbox(const std::optional<std::filesystem::path>& home,
                     const std::vector<std::filesystem::path>& private_dirs);

// The sandbox of this process: the home directory, and as private folders
// the application data directory, the library database's folder,
// LUMRA_APP_DIR when set, and `extra_private` (the state's data folder).
Sandbox current_sandbox(const std::vector<std::filesystem::path>& extra_private = {});

// "~" (when `lone_tilde`) and "~/..." expansion.
std::string expand_home(const Sandbox& sandbox, std::string_view path, bool lone_tilde);

// The place a path text leads to, or none for a text that the rule refuses
// outright (a relative path, a NUL byte).
std::optional<std::string> judged_path(std::string_view path);

// The rule on a judged place.
bool allowed_judged(const Sandbox& sandbox, std::string_view judged);

// The rule on a path text (after home expansion).
bool allowed_path(const Sandbox& sandbox, std::string_view path);

}  // namespace lumra::files
