/*
 * Walks UTF-8 text through a single test of what a well-formed sequence is. `well_formed_length`
 * makes that decision and `decode_at` turns its answer into a character, on which trimming,
 * counting, cutting and splitting are built. The boundary helpers and `incomplete_utf8_tail` look
 * at byte patterns only. No state is kept between calls, and the string views returned point into
 * the caller's text, so that text must outlive them.
 */
#include "common/text.h"

#include <string.h>

#include <cstdio>

namespace lumra::text {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence that starts at `at`, or 0 when the
// bytes there do not start one. `bad` receives how many bytes make up the
// maximal ill-formed part, which lossy decoding replaces with one U+FFFD.
std::size_t well_formed_length(std::string_view s, std::size_t at, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  // Starts at one so that `utf8_lossy` moves on even when the very first byte is wrong.
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  // The second byte's range rules out overlong forms, surrogates and values
  // past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong forms, and F5 upward only values past U+10FFFF, so they
  // reach the refusal below together with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // E0 needs A0 or more next, since E0 80 to E0 9F would spell values below U+0800; ED stops at
    // 9F, since ED A0 begins the surrogates at U+D800.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (at + k >= s.size()) return 0;
    const unsigned char b = byte(at + k);
    const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    // Counts the bytes accepted so far. For E2 82 followed by `x`, 82 passes and this becomes 2,
    // then `x` fails, so the ill-formed part is two bytes and `x` is read anew.
    bad = k + 1;
  }
  return len;
}

// Announced length of a lead byte, 0 for one that cannot start a character.
std::size_t announced_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

DecodedChar decode_at(std::string_view text, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t bad = 0;
  const std::size_t len = well_formed_length(text, at, bad);
  // The size is 1 here, not `bad`: a cut-short E2 82 is two characters to `char_count`, while
  // `utf8_lossy` writes one U+FFFD for it.
  if (len == 0) return {0xFFFD, 1, false};
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
  // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3, so the mask is 0x0F and
  // leaves 2; the loop then gives 0x82 and 0x20AC, six bits a step.
  char32_t c = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) c = (c << 6) | (b(i) & 0x3F);
  return {c, len, true};
}

std::size_t previous_char_start(std::string_view text, std::size_t at) {
  // Step back over up to three continuation bytes, then check that the
  // sequence found really covers `at`; otherwise the byte stands alone.
  std::size_t start = at - 1;
  std::size_t steps = 0;
  while (start > 0 && steps < 3 && is_continuation(static_cast<unsigned char>(text[start]))) {
    --start;
    ++steps;
  }
  const DecodedChar c = decode_at(text, start);
  if (c.valid && start + c.size == at) return start;
  // Reached when the sequence found does not end at `at`. For `a` and a stray 80 with `at` 2, the
  // walk lands on `a`, which ends at 1, so the 80 is its own character at 1.
  return at - 1;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = well_formed_length(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = well_formed_length(bytes, i, bad);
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

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_regex_space(char32_t c) { return (c >= 0x1C && c <= 0x1F) || is_white_space(c); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower_char(c);
  return out;
}

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const DecodedChar c = decode_at(text, i);
    if (!c.valid || !is_white_space(c.code)) break;
    i += c.size;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = previous_char_start(text, end);
    const DecodedChar c = decode_at(text, start);
    // The decode sees text beyond `end`, so the character must stop exactly there to be cut. With
    // `a` and E3 80 80, `end` goes from 4 to 1 in one step, then `a` stops the loop.
    if (!c.valid || start + c.size != end || !is_white_space(c.code)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += decode_at(text, i).size) ++n;
  return n;
}

std::size_t byte_offset_of_char(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < index && i < text.size(); ++k) i += decode_at(text, i).size;
  return i;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  return text.substr(0, byte_offset_of_char(text, count));
}

// Only the top two bits are tested, so a run of stray continuation bytes is passed over as a
// whole. In `a` E2 82 AC, position 3 gives 4 here and 1 from `char_boundary_at_or_before`.
std::size_t char_boundary_at_or_after(std::string_view text, std::size_t at) {
  while (at < text.size() && is_continuation(static_cast<unsigned char>(text[at]))) ++at;
  return at < text.size() ? at : text.size();
}

std::size_t char_boundary_at_or_before(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  while (at > 0 && is_continuation(static_cast<unsigned char>(text[at]))) --at;
  return at;
}

std::size_t incomplete_utf8_tail(std::string_view text) {
  const std::size_t n = text.size();
  // Three bytes back is enough, as the longest sequence has four and a complete one lacks nothing.
  // A tail of E2 82 gives 2, because E2 announces 3 bytes; E2 82 AC gives 0.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(text[n - back]);
    if (is_continuation(b)) continue;
    const std::size_t len = announced_length(b);
    return (len > back) ? back : 0;
  }
  return 0;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // `npos` means that no piece is open; otherwise this is where the current piece began.
  std::size_t start = std::string_view::npos;
  while (i < text.size()) {
    const DecodedChar c = decode_at(text, i);
    const bool ws = c.valid && is_white_space(c.code);
    if (ws) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += c.size;
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  return true;
}

bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

std::optional<std::size_t> ascii_ifind(std::string_view text, std::string_view needle,
                                       std::size_t from) {
  if (needle.empty()) return from <= text.size() ? std::optional<std::size_t>(from) : std::nullopt;
  // Search for the first byte in both cases, then compare the rest; the
  // needles are short fixed markers, so this stays linear in practice.
  const char first_lower = ascii_lower_char(needle[0]);
  const char first_upper =
      (first_lower >= 'a' && first_lower <= 'z') ? static_cast<char>(first_lower - 'a' + 'A')
                                                 : first_lower;
  // Written as an addition because `text.size() - needle.size()` would wrap for a needle longer
  // than the text.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    const char c = text[i];
    if (c != first_lower && c != first_upper) continue;
    if (ascii_iequals(text.substr(i, needle.size()), needle)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_bytes(std::string_view text, std::string_view needle,
                                      std::size_t from) {
  // Must come before the pointer arithmetic below, which needs `from` within the text.
  if (from > text.size()) return std::nullopt;
  if (needle.empty()) return from;
  // glibc's memmem is linear in the worst case (two-way fallback).
  const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (!hit) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

bool contains(std::string_view text, std::string_view needle) {
  return find_bytes(text, needle).has_value();
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at `pos` again and again without moving it, so the loop would
  // never end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (auto hit = find_bytes(text, from, pos)) {
    out.append(text.substr(pos, *hit - pos));
    out.append(to);
    // Continues after the match in the source, so inserted text is not searched again: `aaa` with
    // `aa` replaced by `b` gives `ba`.
    pos = *hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::optional<unsigned long long> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, as unsigned arithmetic would wrap silently. At 1844674407370955161
    // a next digit of 5 meets the bound exactly and gives 18446744073709551615; with 6 the bound
    // drops by one and the text is refused.
    if (value > (~0ULL - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", c);
          out += escape;
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace lumra::text
