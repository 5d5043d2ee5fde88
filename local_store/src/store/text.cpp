/*
 * Walks UTF-8 byte by byte without ever failing: decode_at turns a malformed sequence into U+FFFD
 * and advances one byte, so the loops built on it always move forward. Trimming, boundary search
 * and prefixes return views or offsets into the caller's text, which must outlive them.
 * Lower-casing and quoting build new strings.
 */
#include "store/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

namespace lumra::store {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// For C3 A9 the lead byte gives need 1 and cp 3; the next byte adds its low six bits, (3 << 6) |
// 0x29 = 0xE9. `len` stays 1 until the whole sequence has been checked, so every early return
// consumes one byte.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(pos);
  len = 1;
  if (c < 0x80) return c;
  std::size_t need = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    need = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    need = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    need = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFD;
  }
  if (pos + need >= s.size()) return 0xFFFD;
  for (std::size_t i = 1; i <= need; ++i) {
    if ((b(pos + i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b(pos + i) & 0x3F);
  }
  len = need + 1;
  return cp;
}

std::string_view trim_ws(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t len = 0;
    char32_t cp = decode_at(s, start, len);
    if (!is_white_space(cp)) break;
    start += len;
  }
  std::size_t end = s.size();
  while (end > start) {
    // Step back to the start of the last character.
    std::size_t p = end - 1;
    while (p > start && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) --p;
    std::size_t len = 0;
    char32_t cp = decode_at(s, p, len);
    // The decoded character must end exactly at `end`. After a stray continuation byte, p lands on
    // an earlier character that stops short, and trimming ends there.
    if (p + len != end || !is_white_space(cp)) break;
    end = p;
  }
  return s.substr(start, end - start);
}

// With "a" followed by C3 A9, position 2 is inside the second character and moves back to 1.
std::size_t floor_char_boundary(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return s.size();
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

std::string_view take_chars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) {
    std::size_t len = 0;
    decode_at(s, pos, len);
    pos += len;
  }
  return s.substr(0, pos);
}

// The result can differ in byte length from the input, so offsets into one do not fit the other.
// The root locale keeps it independent of the machine's language settings.
std::string to_lower_full(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace lumra::store
