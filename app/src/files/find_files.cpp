#include <dirent.h>
#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "commands/chat/unicode_text.h"
#include "files/file_ops.h"
#include "files/open_place.h"
#include "files/path_resolve.h"
#include "mlx/text.h"

namespace lumra::files {
namespace {

constexpr int kMaxDepth = 5;
constexpr std::size_t kEnoughEntries = 200;  // checked on entering a folder only
constexpr std::string_view kNeverEntered[] = {"node_modules", "target", "dist", "build", "__pycache__"};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

struct Walk {
  std::optional<std::string> pattern;  // lower-cased
  const std::optional<std::vector<std::string>>& extensions;
  // Closed places that lie inside the tree being walked (the application's
  // data folder under ~/Documents, ~/Library/Keychains under home): their
  // entries are neither listed nor entered.
  std::vector<std::string> closed_inside;
  std::vector<DirectoryEntry> found;

  bool closed(const std::string& physical) const {
    for (const auto& root : closed_inside)
      if (lies_within(physical, root)) return true;
    return false;
  }

  bool matches(const std::string& name) const {
    if (!pattern || pattern->empty()) return true;
    return chat::to_lower(name).find(*pattern) != std::string::npos;
  }

  bool extension_listed(const std::string& name) const {
    auto ext = file_extension(name);
    if (!ext) return false;
    for (const auto& wanted : *extensions)
      if (equals_ignoring_ascii_case(*ext, wanted)) return true;
    return false;
  }

  // `shown` is the folder as the caller named it, `physical` where it is.
  void walk_dir(UniqueFd folder, const std::filesystem::path& shown, const std::string& physical, int depth) {
    if (depth > kMaxDepth || found.size() >= kEnoughEntries) return;
    const int dir_fd = folder.get();
    DIR* dir = ::fdopendir(folder.release());
    if (dir == nullptr) {
      ::close(dir_fd);
      return;
    }
    std::unique_ptr<DIR, decltype(&::closedir)> owner(dir, ::closedir);
    while (const dirent* item = ::readdir(dir)) {
      if (item->d_name[0] == '.') continue;  // ".", ".." and hidden names alike
      std::string name = mlx::utf8_lossy(item->d_name);
      struct stat st {};
      if (::fstatat(dir_fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const bool is_dir = S_ISDIR(st.st_mode), is_file = S_ISREG(st.st_mode);
      if (!is_dir && !is_file) continue;
      const std::string child_physical = physical == "/" ? "/" + std::string(item->d_name)
                                                         : physical + "/" + item->d_name;
      if (!closed_inside.empty() && closed(child_physical)) continue;
      const std::filesystem::path child_shown = shown / item->d_name;
      if (matches(name)) {
        if (!extensions) {
          found.push_back({name, mlx::utf8_lossy(child_shown.string()), is_dir,
                           is_file ? std::optional<uint64_t>(static_cast<uint64_t>(st.st_size)) : std::nullopt});
        } else if (is_file && extension_listed(name)) {
          found.push_back({name, mlx::utf8_lossy(child_shown.string()), false, static_cast<uint64_t>(st.st_size)});
        }
      }
      if (!is_dir) continue;
      bool skipped = false;
      for (std::string_view never : kNeverEntered) skipped = skipped || name == never;
      if (skipped) continue;
      if (auto child = open_child_folder(dir_fd, item->d_name))
        walk_dir(std::move(*child), child_shown, child_physical, depth + 1);
    }
  }
};

}  // namespace

Result<std::vector<DirectoryEntry>> find_files(const Sandbox& sandbox, std::string_view directory,
                                               const std::optional<std::string>& pattern,
                                               const std::optional<std::vector<std::string>>& extensions) {
  const std::string expanded = expand_home(sandbox, directory, true);
  auto judged = judged_path(expanded);
  if (!judged || !allowed_judged(sandbox, *judged)) return fail("Access denied: " + expanded);
  auto place = open_place(*judged);
  if (!place) return fail("Path does not exist: " + expanded);
  Walk walk{pattern ? std::optional<std::string>(chat::to_lower(*pattern)) : std::nullopt, extensions, {}, {}};
  if (!S_ISDIR(place->st.st_mode)) return walk.found;
  for (const auto* list : {&sandbox.private_dirs, &sandbox.denied})
    for (const auto& root : *list)
      if (lies_within(root, *judged) && root != *judged) walk.closed_inside.push_back(root);
  auto folder = open_for_reading(*place);
  if (!folder) return walk.found;
  walk.walk_dir(std::move(*folder), std::filesystem::path(expanded), *judged, 0);
  return std::move(walk.found);
}

}  // namespace lumra::files
