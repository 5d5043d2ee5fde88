#include "platform/embedded_module.h"

#include "platform/write_file.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

// Kernels that can forbid executing memory files want the wish stated;
// older kernels refuse the flag, and allow it anyway.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace lumra::platform {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<void*> open_embedded_module(const char* name, std::span<const std::byte> image, const char* entry) {
  const std::string what = std::string("cannot load the ") + name + " module: ";
  if (image.empty()) return fail(what + "this build does not carry it");
  int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_EXEC);
  if (fd < 0 && errno == EINVAL) fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return fail(what + os_error(errno));
  Fd file(fd);
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (int error = write_all(fd, bytes)) return fail(what + os_error(error));

  // The loader maps the object from the memory file; the mapping keeps it
  // alive once the descriptor is closed.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    return fail(what + (reason ? reason : "unknown error"));
  }
  ::dlerror();
  void* symbol = ::dlsym(handle, entry);
  if (!symbol) {
    const char* reason = ::dlerror();
    return fail(what + (reason ? reason : std::string("no ") + entry));
  }
  return symbol;
}

}  // namespace lumra::platform
