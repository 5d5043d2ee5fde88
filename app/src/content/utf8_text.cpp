/*
 * Walks UTF-8 text character by character and builds trimming on that walk: the front is decoded
 * forwards, then the end is stepped back over and each last character decoded again. Malformed
 * bytes advance the walk by one, so the loops end on any input.
 */
#include "content/utf8_text.h"

namespace lumra::content {

bool is_unicode_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

char32_t utf8_next(std::string_view text, std::size_t& pos) {
  // pos must be below text.size(), since the lead byte is read before any length test.
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t len = utf8_sequence_length(lead);
  if (len == 1 || pos + len > text.size()) {
    ++pos;
    return lead < 0x80 ? lead : 0xFFFD;
  }
  // Keeps the payload bits of the lead byte. For length 3 the mask is 0xFF >> 4 = 0x0F, so 0xE3
  // 0x80 0x80 starts with 3 and ends as 0x3000.
  char32_t cp = lead & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += len;
  return cp;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_unicode_space(utf8_next(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    // In 0x20 0x80 the step back reaches the space, but probe then stops short of end, so the
    // stray byte is kept.
    if (!is_unicode_space(utf8_next(text, probe)) || probe != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte characters are 0x80 or above, so they never match A-Z.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace lumra::content
