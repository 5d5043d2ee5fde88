#include <dirent.h>
#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "common/text.h"
#include "files/file_ops.h"
#include "files/open_place.h"
#include "files/other_homes.h"
#include "files/unique_fd.h"
#include "files/path_resolve.h"

namespace lumra::files {
namespace {

constexpr int kMaxDepth = 5;
constexpr std::size_t kEnoughEntries = 200;  // checked on entering a folder only
constexpr std::string_view kNeverEntered[] = {"node_modules", "target", "dist", "build", "__pycache__"};

struct Walk {
  std::optional<std::string> pattern;  // lower-cased
  const std::optional<std::vector<std::string>>& extensions;
  // Closed places that lie inside the tree being walked (the application's
  // data folder under ~/Documents, ~/Library/Keychains under home): their
  // entries are neither listed nor entered.
  std::vector<std::string> closed_inside;
  // Set when the walk is outside the user's home: other homes it reaches
  // keep their closed places out of the walk too.
  OtherHomes* other_homes = nullptr;
  std::vector<DirectoryEntry> found;

  bool closed(const std::string& physical) const {
    for (const auto& root : closed_inside)
      if (lies_within(physical, root)) return true;
    return false;
  }

  // The full lower-case form of the (UTF-8) name contains the pattern.
  bool matches(std::string_view raw_name) {
    if (!pattern || pattern->empty()) return true;
    bool ascii = true;
    for (unsigned char c : raw_name) ascii = ascii && c < 0x80;
    if (!ascii) return text::to_lower(text::utf8_lossy(raw_name)).find(*pattern) != std::string::npos;
    lowered.assign(raw_name);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered.find(*pattern) != std::string::npos;
  }

  bool extension_listed(const std::string& name) const {
    auto ext = file_extension(name);
    if (!ext) return false;
    for (const auto& wanted : *extensions)
      if (text::ascii_iequals(*ext, wanted)) return true;
    return false;
  }

  // `shown` is the folder as the caller named it, `physical` where it is.
  // An entry's metadata is read only when it is to be listed; the folder
  // entry's own type says what it is otherwise.
  void walk_dir(UniqueFd folder, const std::filesystem::path& shown, const std::string& physical, int depth) {
    if (depth > kMaxDepth || found.size() >= kEnoughEntries) return;
    const int dir_fd = folder.get();
    DIR* dir = ::fdopendir(folder.release());
    if (dir == nullptr) {
      ::close(dir_fd);
      return;
    }
    UniqueDir owner(dir);
    while (const dirent* item = ::readdir(dir)) {
      if (item->d_name[0] == '.') continue;  // ".", ".." and hidden names alike
      const std::string_view raw(item->d_name);
      struct stat st {};
      bool have_stat = false;
      unsigned char type = item->d_type;
      if (type == DT_UNKNOWN) {
        if (::fstatat(dir_fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        have_stat = true;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type != DT_DIR && type != DT_REG) continue;  // links and the rest are neither listed nor followed
      const std::string child_physical = physical == "/" ? "/" + std::string(raw) : physical + "/" + std::string(raw);
      if (!closed_inside.empty() && closed(child_physical)) continue;
      if (other_homes && other_homes->closed(child_physical)) continue;
      const bool wanted = matches(raw) && (!extensions || (type == DT_REG && extension_listed(text::utf8_lossy(raw))));
      if (wanted) {
        if (!have_stat && ::fstatat(dir_fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool is_dir = S_ISDIR(st.st_mode), is_file = S_ISREG(st.st_mode);
        if (!is_dir && !is_file) continue;
        if (!extensions || is_file)
          found.push_back({text::utf8_lossy(raw), text::utf8_lossy((shown / item->d_name).string()), is_dir,
                           is_file ? std::optional<uint64_t>(static_cast<uint64_t>(st.st_size)) : std::nullopt});
        type = is_dir ? DT_DIR : DT_REG;
      }
      if (type != DT_DIR) continue;
      bool skipped = false;
      for (std::string_view never : kNeverEntered) skipped = skipped || raw == never;
      if (skipped) continue;
      if (auto child = open_child_folder(dir_fd, item->d_name))
        walk_dir(std::move(*child), shown / item->d_name, child_physical, depth + 1);
    }
  }
  std::string lowered;  // reused for ASCII names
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
  Walk walk{pattern ? std::optional<std::string>(text::to_lower(*pattern)) : std::nullopt, extensions, {}, nullptr, {}, {}};
  if (!S_ISDIR(place->st.st_mode)) return walk.found;
  for (const auto* list : {&sandbox.private_dirs, &sandbox.denied})
    for (const auto& root : *list)
      if (lies_within(root, *judged) && root != *judged) walk.closed_inside.push_back(root);
  OtherHomes other_homes(sandbox);
  if (sandbox.home && !lies_within(*judged, *sandbox.home)) walk.other_homes = &other_homes;
  auto folder = open_for_reading(*place);
  if (!folder) return walk.found;
  walk.walk_dir(std::move(*folder), std::filesystem::path(expanded), *judged, 0);
  return std::move(walk.found);
}

}  // namespace lumra::files
