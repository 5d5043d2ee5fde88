#include "pdf/extract.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace lumra::pdf {
namespace {

// Poppler prints its parser complaints to stderr unless told otherwise;
// broken files are expected input here, not events worth a line each.
void quiet_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

Result<std::vector<char>> read_all(int fd) {
  std::vector<char> data;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  return data;
}

Result<std::string> extract_from(const Result<std::vector<char>>& data, const std::filesystem::path& path) {
  quiet_poppler();
  auto opening_failed = [&](const std::string& reason) {
    return fail("Failed to open PDF " + path.string() + ": " + reason);
  };
  if (!data) return opening_failed(data.error());
  if (data->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return opening_failed("the file is too large");
  }
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(data->data(), static_cast<int>(data->size())));
  if (!doc) return opening_failed("the file is not a readable PDF document");
  if (doc->is_locked()) return opening_failed("the document is password-protected");

  std::string result;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) break;
    const poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    std::string text(utf8.begin(), utf8.end());
    if (is_blank(text)) continue;
    if (!result.empty()) result += "\n\n--- Page " + std::to_string(i + 1) + " ---\n\n";
    result += text;
  }
  if (result.empty()) return fail("No text content found in PDF (may be scanned/image-only)");
  return result;
}

}  // namespace

Result<std::string> extract_text(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return extract_from(fail(std::strerror(errno)), path);
  auto data = read_all(fd);
  ::close(fd);
  return extract_from(data, path);
}

Result<std::string> extract_text(int fd, const std::filesystem::path& shown_path) {
  return extract_from(read_all(fd), shown_path);
}

}  // namespace lumra::pdf
