#include "commands/workspace/extract.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace lumra::workspace {
namespace {

// Code point at byte `at` and the offset after it; an ill-formed sequence
// reads as a negative value, which is never blank.
UChar32 next_code_point(std::string_view text, int32_t& at) {
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
  return c;
}

UChar32 previous_code_point(std::string_view text, int32_t& at) {
  UChar32 c;
  U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, at, c);
  return c;
}

bool is_blank(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

}  // namespace

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  int32_t begin = 0;
  const int32_t size = static_cast<int32_t>(text.size());
  while (begin < size) {
    int32_t after = begin;
    if (!is_blank(next_code_point(text, after))) break;
    begin = after;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t before = end;
    if (!is_blank(previous_code_point(text, before))) break;
    end = before;
  }
  return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

Result<ExtractedContent> extract_content(std::string_view content, std::string_view ext) {
  std::string_view trimmed = trim_white_space(content);
  if (trimmed.empty()) return fail("Extracted content is empty");
  return ExtractedContent{unicode_lower(ext), trimmed.size(), std::string(trimmed)};
}

}  // namespace lumra::workspace
