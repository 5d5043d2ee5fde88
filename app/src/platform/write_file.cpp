#include "platform/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace lumra::platform {
namespace {

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

// ".<name>.<pid>-<counter>-<random>.tmp": unique per call, so two writers of
// one file never share a side file.
std::filesystem::path side_file_for(const std::filesystem::path& path) {
  static std::atomic<unsigned long> counter{0};
  unsigned long long noise = 0;
  if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) noise = 0;
  std::string name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)) + "-" + std::to_string(noise) + ".tmp";
  return path.parent_path() / name;
}

Status write_all(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Status write_file_whole(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  if (path.filename().empty()) return fail(os_error(EISDIR));
  const std::filesystem::path side = side_file_for(path);
  const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return fail(os_error(errno));
  // The mode asked for, whatever the umask left of it.
  ::fchmod(fd, mode);
  Status status = write_all(fd, bytes);
  if (status && ::fsync(fd) != 0) status = fail(os_error(errno));
  if (::close(fd) != 0 && status) status = fail(os_error(errno));
  if (status && ::rename(side.c_str(), path.c_str()) != 0) status = fail(os_error(errno));
  if (!status) {
    ::unlink(side.c_str());
    return status;
  }
  // The rename is only durable once the folder's entry is on disk too.
  sync_folder(path.parent_path());
  return {};
}

}  // namespace lumra::platform
