/*
 * Lists one folder's entries, folders first and then by lower-cased name, leaving out names that
 * begin with a dot. The path is expanded, resolved and judged before anything is opened, and the
 * entries are then examined through the opened descriptor, not by path. A failure at any step ends
 * the call with an error, so a partial list is not returned.
 */
#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/text.h"
#include "files/file_ops.h"
#include "files/open_place.h"
#include "files/unique_fd.h"

namespace lumra::files {

Result<std::vector<DirectoryEntry>> list_directory(const Sandbox& sandbox, std::string_view path) {
  const std::string expanded = expand_home(sandbox, path, true);
  auto judged = judged_path(expanded);
  if (!judged || !allowed_judged(sandbox, *judged)) return fail("Access denied: " + expanded);
  auto place = open_place(*judged);
  if (!place) return fail("Path does not exist: " + expanded);
  if (!S_ISDIR(place->st.st_mode)) return fail("Not a directory: " + expanded);
  auto fd = open_for_reading(*place);
  if (!fd) return fail("Cannot read directory " + expanded + ": " + std::strerror(fd.error()));
  // The number is kept because release() gives up ownership: fdopendir takes the descriptor over
  // only when it succeeds, so the failure branch must close it by hand, and fstatat needs it
  // later.
  const int dir_fd = fd->get();
  DIR* dir = ::fdopendir(fd->release());
  if (dir == nullptr) {
    // close may overwrite errno, so the reason is saved first.
    const int saved = errno;
    ::close(dir_fd);
    return fail("Cannot read directory " + expanded + ": " + std::strerror(saved));
  }
  UniqueDir owner(dir);

  struct Listed {
    DirectoryEntry entry;
    std::string key;
  };
  std::vector<Listed> listed;
  const std::filesystem::path base(expanded);
  while (true) {
    // readdir returns null both at the end and on an error. Only errno tells them apart, so it is
    // zeroed before each call.
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (item == nullptr) {
      if (errno != 0) return fail(std::strerror(errno));
      break;
    }
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    std::string name = text::utf8_lossy(item->d_name);
    if (name.starts_with('.')) continue;
    struct stat st {};
    // A link is described as itself, not as its target: it counts as no folder, gets no size and
    // sorts among the files.
    if (::fstatat(dir_fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(std::strerror(errno));
    DirectoryEntry entry;
    entry.path = text::utf8_lossy((base / item->d_name).string());
    entry.is_dir = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) entry.size = static_cast<uint64_t>(st.st_size);
    std::string key = text::to_lower(name);
    entry.name = std::move(name);
    listed.push_back({std::move(entry), std::move(key)});
  }
  // Folder "Zeta" with files "b" and "Alpha" comes out as Zeta, Alpha, b. Names with equal keys,
  // such as "A" and "a", keep the order readdir gave them.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.entry.is_dir != b.entry.is_dir) return a.entry.is_dir;
    return a.key < b.key;
  });
  std::vector<DirectoryEntry> out;
  out.reserve(listed.size());
  for (auto& l : listed) out.push_back(std::move(l.entry));
  return out;
}

}  // namespace lumra::files
