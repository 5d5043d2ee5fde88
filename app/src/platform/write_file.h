#pragma once
// Writing a file so that readers and a crash only ever see the old or the
// new content, never a part of it.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace lumra::platform {

// A new file of its own in a target's folder (created exclusively, never
// through a link), filled by the caller and then put in the target's place
// whole by `commit`. Until then the target is untouched; a side file that
// is dropped without a successful commit is removed. Errors are the
// system's text ("No space left on device"); callers put their own words
// in front.
class SideFile {
 public:
  static Result<SideFile> create(const std::filesystem::path& target, mode_t mode = 0644);

  SideFile(SideFile&& other) noexcept;
  SideFile& operator=(SideFile&& other) noexcept;
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;
  ~SideFile();

  const std::filesystem::path& path() const { return side_; }
  // Open for reading and writing until `commit`.
  int fd() const { return fd_; }

  Status append(std::string_view bytes);
  // The mode the file has once in place, whatever the umask says.
  Status set_mode(mode_t mode);
  // Flushes the content to disk, renames the side file over the target and
  // flushes the folder. On failure the side file is removed.
  Status commit();
  // The same for a target that must not exist yet: when it does, nothing
  // is replaced and the error is "File exists".
  Status commit_new();

 private:
  Status finish(bool replace);
  SideFile(std::filesystem::path target, std::filesystem::path side, int fd)
      : target_(std::move(target)), side_(std::move(side)), fd_(fd) {}
  void discard();

  std::filesystem::path target_;
  std::filesystem::path side_;
  int fd_ = -1;
};

// Writes `bytes` to `path` through a SideFile: on failure the old file stays
// as it was and no side file is left.
Status write_file_whole(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

// Writes all of `bytes` to `fd`, again after short writes and signals:
// 0, or the errno of the write that failed (EIO for one that wrote nothing).
int write_all(int fd, std::string_view bytes);

// The system's text for an errno value ("No space left on device").
std::string os_error(int code);
// The same with its number, as the runtime's file errors read:
// "No space left on device (os error 28)".
std::string os_error_text(int code);

// Flushes a folder's entries to disk, so a rename or a new file in it
// survives a crash. Errors are ignored: the data itself is already synced.
void sync_folder(const std::filesystem::path& folder);

}  // namespace lumra::platform
