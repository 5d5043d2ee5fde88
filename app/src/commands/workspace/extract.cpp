/*
 * Trims the text, refuses it when nothing remains, and returns an owned copy with its byte length
 * and lower-cased extension.
 */
#include "commands/workspace/extract.h"

#include "common/text.h"

namespace lumra::workspace {

Result<ExtractedContent> extract_content(std::string_view content, std::string_view ext) {
  std::string_view trimmed = text::trim(content);
  if (trimmed.empty()) return fail("Extracted content is empty");
  return ExtractedContent{text::to_lower(ext), trimmed.size(), std::string(trimmed)};
}

}  // namespace lumra::workspace
