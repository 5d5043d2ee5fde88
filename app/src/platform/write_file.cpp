/*
 * Builds a file's new content under a hidden name in the target's folder and moves it into place
 * once it has been flushed. A SideFile owns both the descriptor and the side name: create makes
 * them, append and set_mode work on the descriptor, and finish flushes, closes and renames. An fd_
 * of -1 means no file is open and an empty side_ means nothing is left to unlink, so discard can
 * run from the destructor in either state.
 */
#include "platform/write_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace lumra::platform {
namespace {


// ".<name>.<pid>-<counter>-<random>.tmp": unique per call, so two writers of
// one file never share a side file.
std::filesystem::path side_file_for(const std::filesystem::path& path) {
  static std::atomic<unsigned long> counter{0};
  unsigned long long noise = 0;
  // GRND_NONBLOCK keeps a call early in boot from waiting for the random pool; without random
  // bytes the name still carries the process id and the counter.
  if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) noise = 0;
  std::string name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)) + "-" + std::to_string(noise) + ".tmp";
  return path.parent_path() / name;
}

// Puts the side file at the target's name without ever replacing a file
// there; where the file system cannot rename that way, a hard link does.
int rename_no_replace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead to the hard link. An existing target gives EEXIST, which goes
  // straight back to the caller; link fails with the same error, so the fallback keeps the
  // no-replace rule.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Result<SideFile> SideFile::create(const std::filesystem::path& target, mode_t mode) {
  if (target.filename().empty()) return fail(os_error(EISDIR));
  std::filesystem::path side = side_file_for(target);
  const int fd = ::open(side.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return fail(os_error(errno));
  // From here the object owns the descriptor and the name, so a failed set_mode closes and unlinks
  // on return. The mode is set again because open applies the umask: 0666 under umask 022 would
  // give 0644.
  SideFile file(target, std::move(side), fd);
  if (auto moded = file.set_mode(mode); !moded) return fail(moded.error());
  return file;
}

SideFile::SideFile(SideFile&& other) noexcept
    : target_(std::move(other.target_)), side_(std::move(other.side_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.side_.clear();
}

SideFile& SideFile::operator=(SideFile&& other) noexcept {
  if (this != &other) {
    // The side file still held here must go before the members are overwritten, or its descriptor
    // would leak and the file would stay on disk.
    discard();
    target_ = std::move(other.target_);
    side_ = std::move(other.side_);
    fd_ = other.fd_;
    other.fd_ = -1;
    other.side_.clear();
  }
  return *this;
}

SideFile::~SideFile() { discard(); }

void SideFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!side_.empty()) ::unlink(side_.c_str());
  side_.clear();
}

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

std::string os_error_text(int code) { return os_error(code) + " (os error " + std::to_string(code) + ")"; }

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Counted as an error, since repeating a write that takes nothing could loop forever.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Status SideFile::append(std::string_view bytes) {
  if (fd_ < 0) return fail(os_error(EBADF));
  if (int error = write_all(fd_, bytes)) return fail(os_error(error));
  return {};
}

Status SideFile::set_mode(mode_t mode) {
  if (fd_ < 0) return fail(os_error(EBADF));
  if (::fchmod(fd_, mode) != 0) return fail(os_error(errno));
  return {};
}

Status SideFile::commit() { return finish(true); }

Status SideFile::commit_new() { return finish(false); }

Status SideFile::finish(bool replace) {
  if (fd_ < 0) return fail(os_error(EBADF));
  Status status;
  if (::fsync(fd_) != 0) status = fail(os_error(errno));
  // The first error is the one kept. fd_ is cleared even when close fails, so discard cannot close
  // a number the process has since reused.
  if (::close(fd_) != 0 && status) status = fail(os_error(errno));
  fd_ = -1;
  if (status) {
    const int moved =
        replace ? ::rename(side_.c_str(), target_.c_str()) : rename_no_replace(side_.c_str(), target_.c_str());
    if (moved != 0) status = fail(os_error(errno));
  }
  if (!status) {
    discard();
    return status;
  }
  side_.clear();
  // The rename is only durable once the folder's entry is on disk too.
  sync_folder(target_.parent_path());
  return {};
}

Status write_file_whole(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  auto side = SideFile::create(path, mode);
  if (!side) return fail(side.error());
  if (auto appended = side->append(bytes); !appended) return appended;
  return side->commit();
}

}  // namespace lumra::platform
