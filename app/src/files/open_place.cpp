/*
 * Opens a resolved path one component at a time, each relative to the descriptor of the folder
 * before it. open_place comes first and records the parent folder, the last name and the metadata;
 * open_for_reading uses these to get a readable descriptor of the same object. Descriptors are
 * owned by UniqueFd, so an early return closes them.
 */
#include "files/open_place.h"

#include <fcntl.h>

#include <cerrno>

namespace lumra::files {
namespace {

constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::expected<OpenedPlace, int> open_place(const std::string& judged) {
  OpenedPlace place;
  UniqueFd dir(::open("/", kWalkFlags));
  if (!dir) return std::unexpected(errno);
  std::size_t pos = 1;
  while (pos < judged.size()) {
    const std::size_t slash = judged.find('/', pos);
    const std::string part = judged.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? judged.size() : slash + 1;
    if (part.empty()) continue;
    // Text left after this component means it is a folder to enter. For "/a/b", "a" leaves pos at
    // 3 of 4 and is opened; "b" moves pos to 4 and becomes the name.
    if (pos < judged.size()) {
      UniqueFd next(::openat(dir.get(), part.c_str(), kWalkFlags));
      if (!next) return std::unexpected(errno);
      dir = std::move(next);
    } else {
      place.name = part;
    }
  }
  if (place.name.empty()) {
    place.handle = std::move(dir);  // "/" itself
  } else {
    place.handle.reset(::openat(dir.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!place.handle) return std::unexpected(errno);
    place.parent = std::move(dir);
  }
  if (::fstat(place.handle.get(), &place.st) != 0) return std::unexpected(errno);
  // O_PATH with O_NOFOLLOW opens a final link itself instead of failing, so the link has to be
  // refused here.
  if (S_ISLNK(place.st.st_mode)) return std::unexpected(ELOOP);
  return place;
}

std::expected<UniqueFd, int> open_for_reading(const OpenedPlace& place) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  if (S_ISDIR(place.st.st_mode)) flags |= O_DIRECTORY;
  UniqueFd fd(place.parent ? ::openat(place.parent.get(), place.name.c_str(), flags) : ::open("/", flags));
  if (!fd) return std::unexpected(errno);
  struct stat now {};
  if (::fstat(fd.get(), &now) != 0) return std::unexpected(errno);
  // The name may have come to mean another file since open_place; device and inode together show
  // whether it is the same one.
  if (now.st_dev != place.st.st_dev || now.st_ino != place.st.st_ino) return std::unexpected(ENOENT);
  return fd;
}

std::expected<UniqueFd, int> open_child_folder(int dir, const char* name) {
  UniqueFd fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  return fd;
}

}  // namespace lumra::files
