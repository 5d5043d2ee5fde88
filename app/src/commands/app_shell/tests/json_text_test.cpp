/*
 * Checks parse_json_text on both sides of its depth bound, for arrays and objects, and the wording
 * of its parse errors.
 */
#include "commands/app_shell/json_text.h"

#include <gtest/gtest.h>

namespace lumra::app_shell {
namespace {

std::string nested(std::size_t levels, char open, char close) {
  return std::string(levels, open) + std::string(levels, close);
}

TEST(ParseJsonText, NestingUpToTheBoundIsReadAndBeyondItRefused) {
  EXPECT_TRUE(parse_json_text(nested(512, '[', ']')));
  std::string objects;
  // 511 objects around the innermost {} make 512 levels, just allowed; the extra wrapping in the
  // list below makes 513.
  for (int i = 0; i < 511; ++i) objects += "{\"a\":";
  objects += "{}" + std::string(511, '}');
  EXPECT_TRUE(parse_json_text(objects));
  for (const std::string& text : {nested(513, '[', ']'), nested(100000, '[', ']'), "{\"a\":" + objects + "}"}) {
    auto parsed = parse_json_text(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "JSON nested deeper than 512 levels");
  }
  // Deeply nested and broken: still the depth, not a confusing parse error.
  EXPECT_EQ(parse_json_text(std::string(600, '[')).error(), "JSON nested deeper than 512 levels");
}

TEST(ParseJsonText, TheReadersMessageNamesLineAndColumnWithoutItsTag) {
  auto parsed = parse_json_text("[1,\n 2,,]");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().find("parse error at line 2, column 4: "), 0u) << parsed.error();
  auto value = parse_json_text(R"({"b":1,"a":"\u00e9"})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->dump(), "{\"a\":\"\xC3\xA9\",\"b\":1}");
}

}  // namespace
}  // namespace lumra::app_shell
