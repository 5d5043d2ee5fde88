#include "files/picked_file.h"

#include <vector>

#include "common/text.h"
#include "encoding/base64.h"
#include "files/file_ops.h"
#include "dispatch/args.h"
#include "pdf/extract.h"

namespace lumra::files {
namespace {

// The byte count that canonical Base64 of this length decodes to, so an
// oversized file is refused before anything is allocated for it.
std::size_t decoded_size(std::string_view text) {
  std::size_t size = text.size() / 4 * 3;
  if (text.ends_with("==")) size -= 2;
  else if (text.ends_with("=")) size -= 1;
  return size;
}

std::string too_large(std::size_t bytes) {
  return "File too large: " + std::to_string(bytes) + " bytes (max 25 MB)";
}

}  // namespace

Result<std::string> picked_file_text(std::string_view bytes_base64, std::string_view file_name) {
  if (const std::size_t size = decoded_size(bytes_base64); size > kMaxPickedFileBytes) return fail(too_large(size));
  auto bytes = encoding::base64_decode(bytes_base64);
  if (!bytes) return fail("base64 decode failed: " + bytes.error());
  if (bytes->size() > kMaxPickedFileBytes) return fail(too_large(bytes->size()));

  if (is_pdf_extension(file_extension(file_name).value_or(""))) {
    // The name is the page's text: it is quoted shortened in the error.
    auto text = pdf::extract_text_from_bytes(std::vector<char>(bytes->begin(), bytes->end()),
                                             dispatch::short_prefix(file_name));
    if (!text) return fail("Could not extract PDF text: " + text.error());
    return std::move(*text);
  }

  std::string text(bytes->begin(), bytes->end());
  bytes->clear();
  bytes->shrink_to_fit();
  if (text.find('\0') != std::string::npos) return fail("File appears to be binary");
  if (!text::is_valid_utf8(text)) return fail("Cannot read file: " + std::string(kNotUtf8));
  return text;
}

}  // namespace lumra::files
