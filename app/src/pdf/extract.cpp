/*
 * Brings a path, an open descriptor or bytes in memory to one form, the bytes or the reason they
 * could not be read, and passes it to the PDF engine. Read failures take the same route, so the
 * engine words those errors too.
 */
#include "pdf/extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace lumra::pdf {
namespace {

Result<std::vector<char>> read_all(int fd) {
  std::vector<char> data;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt a read before any data arrives; the read is then repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  return data;
}

Result<std::string> text_of(const Result<std::vector<char>>& data, const std::filesystem::path& path) {
  const auto& engine = pdf_engine();
  if (!engine) return fail("Failed to open PDF " + path.string() + ": " + engine.error());
  return (*engine)->text_of(data, path);
}

}  // namespace

Result<std::string> extract_text(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text_of(fail(std::strerror(errno)), path);
  auto data = read_all(fd);
  ::close(fd);
  return text_of(data, path);
}

// The descriptor stays open and remains the caller's to close, with its offset at the end after a
// full read.
Result<std::string> extract_text(int fd, const std::filesystem::path& shown_path) {
  return text_of(read_all(fd), shown_path);
}

Result<std::string> extract_text_from_bytes(std::vector<char> bytes, const std::filesystem::path& shown_path) {
  return text_of(Result<std::vector<char>>(std::move(bytes)), shown_path);
}

}  // namespace lumra::pdf
