#include "common/text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace lumra::text {
namespace {

TEST(Utf8, ValidityOfSequences) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));  // é € 😀
  EXPECT_FALSE(is_valid_utf8("\xC3"));                                // cut short
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));                            // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));                        // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));                    // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("ok\xFF"));
}

TEST(Utf8, LossyReplacesEachMaximalInvalidPart) {
  EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated three-byte sequence is one replacement, not two.
  EXPECT_EQ(utf8_lossy("\xE2\x82" "x"), "\xEF\xBF\xBD" "x");
  EXPECT_EQ(utf8_lossy("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("  \t data: x \r\n"), "data: x");
  EXPECT_EQ(trim("\xC2\xA0" "x" "\xE3\x80\x80"), "x");  // NBSP, ideographic space
  EXPECT_EQ(trim("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero width space is not white space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(" \t\n x y \r\n"), "x y");
  EXPECT_EQ(trim("\u2003\u3000x\u00A0\u2029"), "x");
  EXPECT_EQ(trim("\u3000 a b\u00a0\n"), "a b");
  EXPECT_EQ(trim(" \t "), "");
}

TEST(UnicodeText, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\xC2\xA0\xE2\x80\x83 a b \t\xE3\x80\x80"), "a b");
  EXPECT_EQ(trim_start("  x "), "x ");
  EXPECT_EQ(trim_end("  x \n"), "  x");
  EXPECT_EQ(trim("\xFF  "), "\xFF");
}

TEST(UnicodeText, AsciiTrimLeavesOtherSpace) {
  EXPECT_EQ(trim_ascii(" \t\r\n\f\v data: x \r\n"), "data: x");
  EXPECT_EQ(trim_ascii("\xC2\xA0" "x "), "\xC2\xA0" "x");
  EXPECT_EQ(trim_ascii(" \t "), "");
}

TEST(UnicodeText, LowerCasingIsFullUnicode) {
  EXPECT_EQ(to_lower("ÀÉÎ ABC"), "àéî abc");
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");  // U+0130 becomes two characters
  EXPECT_EQ(to_lower("ok\xFF"), "ok\xEF\xBF\xBD");
  EXPECT_EQ(to_lower("BUDGET \xc3\x89T\xc3\x89"), "budget \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(ascii_lower("ÀB-c\xFF"), "Àb-c\xFF");
}

TEST(UnicodeText, CharactersAndBoundaries) {
  const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z";
  EXPECT_EQ(char_count(s), 4u);
  EXPECT_EQ(byte_offset_of_char(s, 2), 3u);
  EXPECT_EQ(byte_offset_of_char(s, 9), s.size());
  EXPECT_EQ(first_chars(s, 3), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(first_chars("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
  EXPECT_EQ(char_boundary_at_or_after(s, 2), 3u);
  EXPECT_EQ(char_boundary_at_or_before(s, 4), 3u);
  const std::string e = "a\xc3\xa9z";
  EXPECT_EQ(char_boundary_at_or_before(e, 2), 1u);
  EXPECT_EQ(char_boundary_at_or_before(e, 3), 3u);
  EXPECT_EQ(char_boundary_at_or_before(e, 99), 4u);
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

// The white-space table is written out for speed; it must be exactly the
// Unicode White_Space property, and \s that plus the information separators.
TEST(UnicodeText, WhiteSpaceTableIsTheUnicodeProperty) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool property = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
    ASSERT_EQ(is_white_space(c), property) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(is_regex_space(c), property || (c >= 0x1C && c <= 0x1F)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(UnicodeText, SplitReplaceAndNumbers) {
  EXPECT_EQ(split_white_space("  a\xC2\xA0" "b\n\nc "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ascii_ifind("xx[SyStEm:", "[system:"), 2u);
  EXPECT_EQ(find_bytes("abc", "c", 3), std::nullopt);
  EXPECT_EQ(parse_unsigned_decimal("+007"), 7u);
  EXPECT_EQ(parse_unsigned_decimal("1_0"), std::nullopt);
}

TEST(UnicodeText, DebugQuoteEscapesControls) {
  EXPECT_EQ(debug_quote("a\"b\\c\n\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\t\\u{1}\\u{7f}\"");
  EXPECT_EQ(debug_quote("/tmp/é"), "\"/tmp/é\"");
}

// Ill-formed sequences that mimic a character: each byte is one U+FFFD
// character of its own, never the character it mimics (an overlong space
// is not trimmed, a surrogate is not decoded, a cut sequence is not one
// character).
struct IllFormedCase {
  const char* what;
  std::string_view text;
  std::string_view trimmed;
  std::size_t chars;
};

class IllFormed : public testing::TestWithParam<IllFormedCase> {};

TEST_P(IllFormed, EachByteStandsAlone) {
  const IllFormedCase& c = GetParam();
  EXPECT_EQ(trim(c.text), c.trimmed);
  EXPECT_EQ(char_count(c.text), c.chars);
  const DecodedChar first = decode_at(c.text, 0);
  EXPECT_FALSE(first.valid);
  EXPECT_EQ(first.code, U'\uFFFD');
  EXPECT_EQ(first.size, 1u);
  EXPECT_FALSE(is_valid_utf8(c.text));
  // The first chars never end inside what was counted as one character.
  EXPECT_EQ(first_chars(c.text, 1).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Text, IllFormed,
    testing::Values(IllFormedCase{"overlong space", "\xC0\xA0", "\xC0\xA0", 2},
                    IllFormedCase{"overlong space, three bytes", "\xE0\x80\xA0x ", "\xE0\x80\xA0x", 5},
                    IllFormedCase{"overlong next line", "\xE0\x82\x85", "\xE0\x82\x85", 3},
                    IllFormedCase{"overlong space, four bytes", "\xF0\x80\x80\xA0", "\xF0\x80\x80\xA0", 4},
                    IllFormedCase{"surrogate", "\xED\xA0\x80 ", "\xED\xA0\x80", 4},
                    IllFormedCase{"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80", 4},
                    IllFormedCase{"lead past F4", "\xF5\x80\x80\x80", "\xF5\x80\x80\x80", 4},
                    IllFormedCase{"cut before a space", "\xE2\x82 x", "\xE2\x82 x", 4},
                    IllFormedCase{"stray continuation", "\x80  ", "\x80", 3}),
    [](const testing::TestParamInfo<IllFormedCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ? *p : '_';
      return name;
    });

TEST(UnicodeText, PreviousCharStartStepsOverOneCharacter) {
  const std::string s = "a\xF0\x9F\x98\x80" "\x80";
  EXPECT_EQ(previous_char_start(s, 5), 1u);
  EXPECT_EQ(previous_char_start(s, 6), 5u);  // a stray continuation stands alone
  EXPECT_EQ(previous_char_start(s, 1), 0u);
}

}  // namespace
}  // namespace lumra::text
