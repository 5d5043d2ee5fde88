/*
 * Holds the generated RE2 classes and the per-character tests to the same answer, by encoding each
 * code point except the surrogates as UTF-8 and asking both.
 */
#include "commands/chat/unicode_regex.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/text.h"

namespace lumra::chat {
namespace {

// Picks the length by range and spreads the bits over six-bit continuation bytes: U+00E9 gives
// 0xC0 | 3 and 0x80 | 0x29, so C3 A9.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The generated classes agree with the character tests for every code point.
TEST(UnicodeRegex, ClassesMatchTheCharacterProperties) {
  const std::unique_ptr<const RE2> space(compile_or_die(white_space_class(), "space"));
  const std::unique_ptr<const RE2> word(compile_or_die("[" + word_ranges() + "]", "word"));
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates have no valid UTF-8 form, so RE2 could not match them as one character.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string s = utf8(c);
    ASSERT_EQ(RE2::FullMatch(s, *space), text::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(RE2::FullMatch(s, *word), text::is_regex_word(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace lumra::chat
