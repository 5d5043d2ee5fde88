#pragma once
// The text of an imported document file, trimmed and measured for the
// editor: `extract_document` without its argument reading.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace lumra::workspace {

struct ExtractedContent {
  std::string extension;  // full Unicode lower-casing, a leading "." kept
  uint64_t length = 0;    // UTF-8 bytes of `text`
  std::string text;       // trimmed of White_Space at both ends
};

// Fails with "Extracted content is empty" when nothing but blanks is left.
Result<ExtractedContent> extract_content(std::string_view content, std::string_view ext);

}  // namespace lumra::workspace
