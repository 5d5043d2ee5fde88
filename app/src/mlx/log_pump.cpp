#include "mlx/log_pump.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/text.h"
#include "platform/logging.h"

namespace lumra::mlx {
namespace {

using lumra::log::Child;

void emit_line(std::string_view line, Child child, const LineKeeper& keep) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!text::is_valid_utf8(line)) return;
  lumra::log::child_line(child, line);
  if (keep) keep(line);
}

void pump(int fd, Child child, const LineKeeper& keep) {
  char chunk[8192];
  std::string pending;
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Any other read error ends the reader like end of file does, so it
    // can neither spin nor stop the application.
    if (n <= 0) break;
    // Only the new bytes are searched, so a long line costs linear time.
    const size_t searched = pending.size();
    pending.append(chunk, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl = pending.find('\n', searched); nl != std::string::npos; nl = pending.find('\n', start)) {
      emit_line(std::string_view(pending).substr(start, nl - start), child, keep);
      start = nl + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) emit_line(pending, child, keep);
  ::close(fd);
}

}  // namespace

void llama_log_pump(int fd) { pump(fd, Child::ModelServer, {}); }

void relay_log_pump(int fd) { pump(fd, Child::Relay, {}); }

void llama_log_pump(int fd, const LineKeeper& keep) { pump(fd, Child::ModelServer, keep); }

void relay_log_pump(int fd, const LineKeeper& keep) { pump(fd, Child::Relay, keep); }

}  // namespace lumra::mlx
