// Reading: the text of a PDF with poppler.
#include "pdf/engine/engine_parts.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace lumra::pdf::engine {
namespace {

// Poppler prints its parser complaints to stderr unless told otherwise;
// broken files are expected input here, not events worth a line each.
void quiet_poppler() {
  // The error function is a process-wide poppler setting, so setting it once is enough for all
  // later documents.
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

// Takes the read result rather than plain bytes, so a failed read gets the same "Failed to open
// PDF" wording as a broken file.
Result<std::string> text_of(const Result<std::vector<char>>& data, const std::filesystem::path& path) {
  quiet_poppler();
  auto opening_failed = [&](const std::string& reason) {
    return fail("Failed to open PDF " + path.string() + ": " + reason);
  };
  if (!data) return opening_failed(data.error());
  // Poppler takes the length as an int, so a size above 2147483647 would not survive the cast
  // below.
  if (data->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return opening_failed("the file is too large");
  }
  // Poppler reads from these bytes without copying them, so `data` must outlive the document. It
  // does, as the document ends with this function.
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(data->data(), static_cast<int>(data->size())));
  if (!doc) return opening_failed("the file is not a readable PDF document");
  if (doc->is_locked()) return opening_failed("the document is password-protected");

  std::string result;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) break;
    // An empty rectangle selects the whole page.
    const poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    std::string text(utf8.begin(), utf8.end());
    if (is_blank(text)) continue;
    // The marker goes only between texts: if page 1 is blank and pages 2 and 4 have text, the
    // result starts with page 2 unmarked, followed by "--- Page 4 ---" and its text.
    if (!result.empty()) result += "\n\n--- Page " + std::to_string(i + 1) + " ---\n\n";
    result += text;
  }
  if (result.empty()) return fail("No text content found in PDF (may be scanned/image-only)");
  return result;
}

}  // namespace lumra::pdf::engine
