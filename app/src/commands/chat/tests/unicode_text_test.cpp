/*
 * Pins down the text helpers on input where bytes and characters differ: multi-byte spaces, case
 * changes that alter the length, cut sequences and bytes that are not UTF-8.
 */
#include "commands/chat/unicode_text.h"

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

TEST(UnicodeText, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\xC2\xA0\xE2\x80\x83 a b \t\xE3\x80\x80"), "a b");
  EXPECT_EQ(trim_start("  x "), "x ");
  EXPECT_EQ(trim_end("  x \n"), "  x");
  // A byte that is not UTF-8 is no white space, so trimming stops at it and keeps it.
  EXPECT_EQ(trim("\xFF  "), "\xFF");
}

TEST(UnicodeText, LowerCasingIsFullUnicode) {
  EXPECT_EQ(to_lower("ÀÉÎ ABC"), "àéî abc");
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");  // U+0130 becomes two characters
  // Lower-casing does not keep an invalid byte: it comes out as U+FFFD, three bytes for one.
  EXPECT_EQ(to_lower("ok\xFF"), "ok\xEF\xBF\xBD");
}

TEST(UnicodeText, CharactersAndBoundaries) {
  // Characters start at bytes 0, 1, 3 and 7 of 8, so offset 2 lies inside the second one and
  // offset 4 inside the third.
  const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z";
  EXPECT_EQ(char_count(s), 4u);
  EXPECT_EQ(byte_offset_of_char(s, 2), 3u);
  EXPECT_EQ(byte_offset_of_char(s, 9), s.size());
  EXPECT_EQ(first_chars(s, 3), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(char_boundary_at_or_after(s, 2), 3u);
  EXPECT_EQ(char_boundary_at_or_before(s, 4), 3u);
  EXPECT_EQ(incomplete_utf8_tail("ab\xF0\x9F"), 2u);
  EXPECT_EQ(incomplete_utf8_tail("ab\xF0\x9F\x98\x80"), 0u);
  EXPECT_EQ(incomplete_utf8_tail("ab\xC3"), 1u);
  EXPECT_EQ(char_count("\xFF\xFE"), 2u);
  EXPECT_EQ(char_count("\xE2\x82"), 2u);  // a cut sequence counts byte by byte
}

TEST(UnicodeText, CharacterClasses) {
  EXPECT_TRUE(is_white_space(0x3000));
  EXPECT_TRUE(is_white_space(0x85));
  EXPECT_FALSE(is_white_space(0x200B));
  EXPECT_TRUE(is_alphanumeric(U'é'));
  EXPECT_TRUE(is_alphanumeric(0x0663));  // Arabic-Indic digit three
  EXPECT_TRUE(is_alphanumeric(0x00BD));  // vulgar fraction one half (No)
  EXPECT_FALSE(is_alphanumeric('_'));
  EXPECT_TRUE(is_regex_word('_'));
  EXPECT_TRUE(is_regex_word(0x0301));  // combining acute accent
}

TEST(UnicodeText, SplitReplaceAndNumbers) {
  EXPECT_EQ(split_white_space("  a\xC2\xA0" "b\n\nc "), (std::vector<std::string_view>{"a", "b", "c"}));
  // Matches are taken from the left without overlap: the first two letters become "b" and the last
  // stays.
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ascii_ifind("xx[SyStEm:", "[system:"), 2u);
  EXPECT_EQ(find_bytes("abc", "c", 3), std::nullopt);
  EXPECT_EQ(parse_unsigned_decimal("+007"), 7u);
  EXPECT_EQ(parse_unsigned_decimal("1_0"), std::nullopt);
}

}  // namespace
}  // namespace lumra::chat
