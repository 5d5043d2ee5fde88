/*
 * Reads UTF-8 text held in byte views one character at a time, and builds trimming, counting,
 * splitting and lowercasing on that. decode_at is the base: it reports an ill-formed byte as an
 * invalid U+FFFD of size 1, so a loop that advances by the returned size keeps moving through
 * damaged text. previous_char_start walks backwards and asks decode_at to confirm what it found.
 * The ascii_ functions and find_bytes compare plain bytes and decode nothing. Offsets are in
 * bytes, and returned views are slices of the caller's buffer, which must outlive them.
 */
#include "commands/chat/unicode_text.h"

#include <string.h>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumra::chat {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length a lead byte announces, 0 for a byte that cannot start a character.
std::size_t announced_length(unsigned char b) {
  if (b < 0x80) return 1;
  // C0 and C1 could only begin overlong two-byte forms. Leaving them out here is why decode_at has
  // no overlong check for length 2.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  // F4 can still lead past the last code point (F4 90 80 80 would be 0x110000), so decode_at also
  // checks the finished value.
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

// Needs at < text.size(): the first byte is read without a check.
DecodedChar decode_at(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char b0 = s[at];
  if (b0 < 0x80) return {b0, 1, true};
  const std::size_t len = announced_length(b0);
  const DecodedChar bad{0xFFFD, 1, false};
  // A character cut off by the end of the text is bad too, byte by byte: a final E2 82 decodes as
  // two invalid characters.
  if (len == 0 || at + len > n) return bad;
  // Keeps the payload bits of the lead byte: mask 0x1F for length 2, 0x0F for 3, 0x07 for 4. For
  // E2 82 AC, c goes 0x2, 0x82, 0x20AC.
  char32_t c = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    // The failure has size 1 however far the loop got, so the next call looks at the following
    // byte afresh. In E2 41 the 'A' is not swallowed.
    if (!is_continuation(s[at + i])) return bad;
    c = (c << 6) | (s[at + i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return bad;
  return {c, len, true};
}

// Needs 0 < at <= text.size(), since at - 1 would wrap around at 0.
std::size_t previous_char_start(std::string_view text, std::size_t at) {
  // Step back over up to three continuation bytes, then check that the
  // sequence found really covers `at`; otherwise the byte stands alone.
  std::size_t start = at - 1;
  std::size_t steps = 0;
  while (start > 0 && steps < 3 && is_continuation(static_cast<unsigned char>(text[start]))) {
    --start;
    ++steps;
  }
  DecodedChar c = decode_at(text, start);
  // For E2 82 AC 80 and at = 4, the walk reaches 0, but the character there ends at 3, so the
  // stray 80 is returned alone as 3.
  if (c.valid && start + c.size == at) return start;
  return at - 1;
}

// The ASCII branch answers without ICU; characters such as U+00A0 and U+3000 are left to the
// property lookup.
bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (c == 0xFFFD) return false;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(cp);
  // Takes in number characters that are not decimal digits, so U+00BD (one half) is alphanumeric
  // here but not a word character in is_regex_word.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_regex_word(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
  if (c == 0xFFFD) return false;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || u_hasBinaryProperty(cp, UCHAR_JOIN_CONTROL))
    return true;
  // The mask holds the general category as a single bit, so marks, decimal digits and connector
  // punctuation are tested in one step. The combining accent U+0301 passes here, though
  // is_alphanumeric refuses it.
  const int32_t mask = U_GET_GC_MASK(cp);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// Pure ASCII text takes a byte loop and skips the two conversions through UTF-16. On the ICU path
// ill-formed bytes come back as U+FFFD and the length may change, so offsets into the result do
// not carry over to `text`.
std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (unsigned char b : text) {
    if (b >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the machine's settings; under Turkish rules
  // 'I' would become a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    DecodedChar c = decode_at(text, i);
    if (!c.valid || !is_white_space(c.code)) break;
    i += c.size;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = previous_char_start(text, end);
    DecodedChar c = decode_at(text, start);
    // Stops at an invalid byte, as trim_start does, so damaged text is kept. The size test
    // requires the character to end exactly where the kept text ends.
    if (!c.valid || start + c.size != end || !is_white_space(c.code)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// Each ill-formed byte counts as one character, in step with byte_offset_of_char.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += decode_at(text, i).size) ++n;
  return n;
}

// An index past the last character gives text.size(). In "aéb", index 2 gives byte 3, because é
// takes two bytes.
std::size_t byte_offset_of_char(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < index && i < text.size(); ++k) i += decode_at(text, i).size;
  return i;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  return text.substr(0, byte_offset_of_char(text, count));
}

// Looks only at the continuation bits and does not validate. Inside a two-byte é at offset 1, this
// moves on to 2 and char_boundary_at_or_before goes back to 0.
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
  // Three bytes back is enough, since the longest unfinished character has three of its four
  // bytes.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(text[n - back]);
    if (is_continuation(b)) continue;
    const std::size_t len = announced_length(b);
    // Text ending in E2 82 gives 2, as E2 announces three bytes and two are there. A finished
    // character or an impossible lead byte gives 0.
    return (len > back) ? back : 0;
  }
  return 0;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // npos means no word is open, so runs of white space yield no empty pieces. Invalid bytes count
  // as part of a word.
  std::size_t start = std::string_view::npos;
  while (i < text.size()) {
    DecodedChar c = decode_at(text, i);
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

namespace {
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Bytes from 0x80 up must match exactly, so É and é differ.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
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
  const char first_lower = ascii_lower(needle[0]);
  // For a first byte that is not a letter both variants are equal, and the test below compares one
  // value.
  const char first_upper =
      (first_lower >= 'a' && first_lower <= 'z') ? static_cast<char>(first_lower - 'a' + 'A')
                                                 : first_lower;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    const char c = text[i];
    if (c != first_lower && c != first_upper) continue;
    if (ascii_iequals(text.substr(i, needle.size()), needle)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_bytes(std::string_view text, std::string_view needle,
                                      std::size_t from) {
  // Checked before the pointer arithmetic, which must stay inside the text. The result counts from
  // the start of `text`, not from `from`.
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
  // An empty `from` would match at pos without moving it, and the loop would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (auto hit = find_bytes(text, from, pos)) {
    out.append(text.substr(pos, *hit - pos));
    out.append(to);
    // Resumes after the match, so inserted text is not searched again: "aaa" with "aa" to "b"
    // gives "ba".
    pos = *hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::optional<unsigned long long> parse_unsigned_decimal(std::string_view text) {
  // One leading plus is allowed; a lone "+", a minus sign or a space gives nullopt.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently. At 1844674407370955161 a
    // next digit 5 still fits (the largest 64-bit value), while 6 lowers the limit to ...160 and
    // is refused.
    if (value > (~0ULL - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace lumra::chat
