/*
 * Turns HTML character references into UTF-8. decode_html_references copies plain text up to the
 * next ampersand, where decode_one_reference reads either a number through decode_numeric or the
 * longest name found in a sorted table. When neither fits, the position stays put and the caller
 * writes the ampersand as text. Decoded output is not scanned again, so a reference that yields an
 * ampersand cannot start another one.
 */
#include "content/char_refs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace lumra::content {
namespace {

struct NamedRef {
  std::string_view name;
  std::string_view value;
};

// find_name does a binary search here, so the included entries must be sorted by name in byte
// order. Names are held without the "&" but with their ";" where they have one.
constexpr NamedRef kNamedRefs[] = {
#include "content/char_ref_table.inc"
};

// Bounds the scan for a name; a table name with more letters and digits than this would not be
// found.
constexpr std::size_t kLongestName = 32;

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Does no checking of its own: callers pass a value that numeric_value has cleared, or U+FFFD.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// What browsers show for the numeric references 0x80..0x9F: the
// Windows-1252 characters (0 where that code page has none).
constexpr std::array<std::uint16_t, 32> kC1Replacements = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Zero and surrogates are replaced as well as values that are too large. 0x80 becomes U+20AC,
// while 0x81 has a 0 in the table and is kept as it is.
std::uint32_t numeric_value(std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  if (cp >= 0x80 && cp <= 0x9F && kC1Replacements[cp - 0x80] != 0) return kC1Replacements[cp - 0x80];
  return cp;
}

// Works on the local `at` and writes `pos` only on success, so a failed call leaves it on the
// ampersand.
bool decode_numeric(std::string_view text, std::size_t& pos, std::string& out) {
  std::size_t at = pos + 2;  // after "&#"
  const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
  if (hex) ++at;
  const std::size_t digits_start = at;
  std::uint32_t cp = 0;
  bool overflow = false;
  while (at < text.size() && (hex ? is_hex_digit(text[at]) : (text[at] >= '0' && text[at] <= '9'))) {
    const char c = text[at];
    // Setting bit 0x20 folds the letter case, so 'A' and 'a' both give 10.
    const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (!overflow) {
      const std::uint64_t next = std::uint64_t{cp} * (hex ? 16 : 10) + digit;
      // The value stops growing here but the loop reads on, so an overlong number becomes one
      // U+FFFD and leaves no digits behind as text.
      if (next > 0x10FFFF) overflow = true;
      else cp = static_cast<std::uint32_t>(next);
    }
    ++at;
  }
  if (at == digits_start) return false;  // "&#" or "&#x" with no digits is text
  if (at < text.size() && text[at] == ';') ++at;
  append_utf8(overflow ? 0xFFFD : numeric_value(cp), out);
  pos = at;
  return true;
}

const NamedRef* find_name(std::string_view name) {
  const auto* end = std::end(kNamedRefs);
  const auto* hit = std::lower_bound(std::begin(kNamedRefs), end, name,
                                     [](const NamedRef& ref, std::string_view key) { return ref.name < key; });
  return hit != end && hit->name == name ? hit : nullptr;
}

}  // namespace

bool decode_one_reference(std::string_view text, std::size_t& pos, std::string& out, RefContext context) {
  if (pos + 1 >= text.size()) return false;
  if (text[pos + 1] == '#') return decode_numeric(text, pos, out);
  // The longest name in the table that the text starts with; names are
  // letters and digits, with ";" closing most of them.
  std::size_t run = 0;
  while (pos + 1 + run < text.size() && run < kLongestName && is_ascii_alnum(text[pos + 1 + run])) ++run;
  if (run == 0) return false;
  const bool semicolon = pos + 1 + run < text.size() && text[pos + 1 + run] == ';';
  // Drops one character at a time until a name fits. In plain text "&notit;" tries "notit;",
  // "notit", "noti" and then "not", and "it;" stays as text.
  for (std::size_t len = run + (semicolon ? 1 : 0); len > 0; --len) {
    const NamedRef* ref = find_name(text.substr(pos + 1, len));
    if (ref == nullptr) continue;
    const std::size_t after = pos + 1 + len;
    // The search can end here: a shorter name would be followed by a letter or digit of the same
    // run and be refused too.
    if (context == RefContext::kAttribute && ref->name.back() != ';' && after < text.size() &&
        (text[after] == '=' || is_ascii_alnum(text[after])))
      return false;
    out += ref->value;
    pos = after;
    return true;
  }
  return false;
}

std::string decode_html_references(std::string_view text, RefContext context) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, amp - pos));
    pos = amp;
    if (!decode_one_reference(text, pos, out, context)) {
      out += '&';
      // Steps over the ampersand; otherwise the next find would stop at the same one forever.
      ++pos;
    }
  }
  return out;
}

}  // namespace lumra::content
