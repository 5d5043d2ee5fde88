/*
 * Walks byte strings one UTF-8 sequence at a time to validate, repair or trim them. A single
 * strict check serves all three: it gives the length to step over, or 0 together with the number
 * of bytes to skip. Trimming decodes a character only after that check has accepted it, since the
 * decoder itself checks nothing. The errno text helper stands apart from this.
 */
#include "mlx/text.h"

#include <cstdint>
#include <system_error>

namespace lumra::mlx {
namespace {

// Length of the valid UTF-8 sequence starting at `at`, or 0 when the bytes
// there do not start one. `bad` receives how many bytes make up the maximal
// invalid subpart so lossy decoding replaces them with one U+FFFD.
size_t valid_sequence(std::string_view s, size_t at, size_t& bad) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and the range
  // checks would fail.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(at);
  // At least 1, so a caller that skips `bad` bytes always moves forward.
  bad = 1;
  if (b0 < 0x80) return 1;
  size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // Only the second byte has a narrower range. It shuts out overlong forms (after E0 and F0),
    // surrogates (after ED) and values above U+10FFFF (after F4).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < len; ++k) {
    if (at + k >= s.size()) return 0;
    unsigned char b = byte(at + k);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    // Counts the bytes accepted so far: E2 82 followed by "x" fails at the third byte with `bad`
    // 2, so both become one U+FFFD.
    bad = k + 1;
  }
  return len;
}

uint32_t decode_at(std::string_view s, size_t at, size_t len) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
  switch (len) {
    case 1: return b(0);
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_white_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    size_t n = valid_sequence(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    size_t n = valid_sequence(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string_view trim_unicode(std::string_view text) {
  size_t begin = 0, bad = 0;
  while (begin < text.size()) {
    size_t n = valid_sequence(text, begin, bad);
    if (n == 0 || !is_white_space(decode_at(text, begin, n))) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The sequence must fill the whole span. For "x" followed by a stray 0x80, the step back lands
    // on "x" with length 1 but a span of 2, so trimming stops there.
    size_t n = valid_sequence(text, start, bad);
    if (n != end - start || !is_white_space(decode_at(text, start, n))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string os_error_text(int code) {
  return std::error_code(code, std::generic_category()).message() + " (os error " + std::to_string(code) + ")";
}

}  // namespace lumra::mlx
