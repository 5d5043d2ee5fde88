#include "files/sandbox.h"

#include <algorithm>
#include <cstdlib>

#include "files/other_homes.h"
#include "files/path_resolve.h"
#include "platform/paths.h"
#include "store/local_store.h"

namespace lumra::files {
namespace {

void add_place(std::vector<std::string>& to, const std::string& plain) {
  // Both the place as named and where it leads: a link named ~/.config that
  // points elsewhere keeps its target closed too.
  to.push_back(std::filesystem::path(plain).lexically_normal().string());
  std::string resolved = resolve_for_judging(plain);
  if (resolved != to.back()) to.push_back(std::move(resolved));
  for (auto& p : to)
    while (p.size() > 1 && p.back() == '/') p.pop_back();
}

}  // namespace

Sandbox make_sandbox(const std::optional<std::filesystem::path>& home,
                     const std::vector<std::filesystem::path>& private_dirs) {
  Sandbox sandbox;
  for (const auto& dir : private_dirs)
    if (dir.is_absolute()) add_place(sandbox.private_dirs, dir.string());
  if (!home || home->empty() || !home->is_absolute() || home->string().find('\0') != std::string::npos)
    return sandbox;
  std::string resolved = resolve_for_judging(home->string());
  if (resolved == "/") return sandbox;
  sandbox.home_text = home->string();
  sandbox.home = resolved;
  for (std::string_view name : kAllowedHomeFolders) {
    // A folder of the list that leads to the home or above it (a Desktop
    // that is the home itself, ~/src linked to a parent) would open what the
    // home rule keeps closed; it opens nothing of its own.
    std::string folder = resolve_for_judging(resolved + "/" + std::string(name));
    if (!lies_within(resolved, folder)) sandbox.allowed.push_back(std::move(folder));
  }
  for (std::string_view rel : kDeniedHomePaths) add_place(sandbox.denied, resolved + "/" + std::string(rel));
  for (std::string_view dir : kDeniedSystemFolders) add_place(sandbox.denied, std::string(dir));
  return sandbox;
}

Sandbox current_sandbox(const std::vector<std::filesystem::path>& extra_private) {
  std::vector<std::filesystem::path> private_dirs = extra_private;
  private_dirs.push_back(platform::app_data_dir());
  if (auto db = store::db_path(); !db.empty()) private_dirs.push_back(db.parent_path());
  if (const char* dev = std::getenv("LUMRA_APP_DIR"); dev && *dev) private_dirs.emplace_back(dev);
  return make_sandbox(platform::home_dir(), private_dirs);
}

std::string expand_home(const Sandbox& sandbox, std::string_view path, bool lone_tilde) {
  if (lone_tilde && path == "~") return sandbox.home_text;
  if (path.starts_with("~/")) return (std::filesystem::path(sandbox.home_text) / path.substr(2)).string();
  return std::string(path);
}

std::optional<std::string> judged_path(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  return resolve_for_judging(path);
}

namespace {

// True when a component of `rest` (a path below some folder, beginning
// with "/" or empty) begins with ".".
bool has_hidden_component(std::string_view rest) {
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the "/" before each component
    if (rest.empty()) break;
    if (rest.front() == '.') return true;
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash);
  }
  return false;
}

}  // namespace

bool allowed_judged(const Sandbox& sandbox, std::string_view judged) {
  if (!sandbox.home) return false;
  const std::string& home = *sandbox.home;
  // The closed places win whatever allowed folder a path came through: a
  // ~/Desktop linked to ~/.ssh opens nothing of it.
  for (const auto& dir : sandbox.private_dirs)
    if (lies_within(judged, dir)) return false;
  for (const auto& dir : sandbox.denied) {
    // A system folder that holds the home itself (/var/home on some
    // systems) still leaves the allowed folders inside the home open.
    if (!lies_within(judged, dir)) continue;
    if (!lies_within(home, dir)) return false;
    const bool in_home_folder = std::any_of(sandbox.allowed.begin(), sandbox.allowed.end(), [&](const auto& folder) {
      return lies_within(folder, home) && lies_within(judged, folder);
    });
    if (!in_home_folder) return false;
  }
  for (const auto& dir : sandbox.allowed) {
    if (!lies_within(judged, dir)) continue;
    // Hidden entries inside an allowed folder are open; a folder that leads
    // to a hidden place of the home is not.
    if (lies_within(dir, home) && has_hidden_component(std::string_view(dir).substr(home.size()))) return false;
    // A folder that leads to another user's home opens none of that home's
    // closed places.
    return !closed_in_other_home(sandbox, judged);
  }
  if (!lies_within(judged, home)) return false;
  return !has_hidden_component(judged.substr(home.size()));
}

bool allowed_path(const Sandbox& sandbox, std::string_view path) {
  auto judged = judged_path(path);
  return judged && allowed_judged(sandbox, *judged);
}

}  // namespace lumra::files
