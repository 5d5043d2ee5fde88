#include "mlx/text.h"

#include <gtest/gtest.h>

namespace lumra::mlx {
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
  EXPECT_EQ(trim_unicode("  \t data: x \r\n"), "data: x");
  EXPECT_EQ(trim_unicode("\xC2\xA0" "x" "\xE3\x80\x80"), "x");  // NBSP, ideographic space
  EXPECT_EQ(trim_unicode("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero width space is not white space
  EXPECT_EQ(trim_unicode("   "), "");
}

}  // namespace
}  // namespace lumra::mlx
