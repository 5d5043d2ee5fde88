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

// Closes the descriptor unless the loader has taken the module.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void keep() { fd_ = -1; }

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

  // The loader knows objects by the name they were opened under, and answers
  // the one it already holds for a name it has seen. A descriptor number
  // closed and handed out again would name the next module like an earlier
  // one, so the descriptor stays open for the process's life (it is
  // close-on-exec, and children close everything above their standard ones).
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    return fail(what + (reason ? reason : "unknown error"));
  }
  file.keep();
  ::dlerror();
  void* symbol = ::dlsym(handle, entry);
  if (!symbol) {
    const char* reason = ::dlerror();
    return fail(what + (reason ? reason : std::string("no ") + entry));
  }
  return symbol;
}

}  // namespace lumra::platform
