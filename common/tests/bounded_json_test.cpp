#include "common/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

namespace lumra::common {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// `levels` containers inside each other, opened with `open` (cycled), with
// `core` in the middle.
std::string nested(std::size_t levels, const std::string& open = "[", const std::string& core = "1") {
  std::string text, closing;
  for (std::size_t i = 0; i < levels; ++i) {
    char o = open[i % open.size()];
    text += o == '{' ? "{\"k\":" : "[";
    closing += o == '{' ? '}' : ']';
  }
  return text + core + std::string(closing.rbegin(), closing.rend());
}

TEST(BoundedParse, ReadsUpToTheLimitAndRefusesOneLevelMore) {
  struct Case {
    const char* name;
    std::string open;
  };
  for (const Case& c : {Case{"arrays", "["}, Case{"objects", "{"}, Case{"mixed", "[{{["}}) {
    auto at_limit = parse_bounded(nested(kMaxJsonDepth, c.open));
    ASSERT_TRUE(at_limit) << c.name;
    EXPECT_EQ(at_limit.value, json::parse(nested(kMaxJsonDepth, c.open))) << c.name;

    auto past = parse_bounded(nested(kMaxJsonDepth + 1, c.open));
    EXPECT_EQ(past.error, ParseError::kTooDeep) << c.name;
    EXPECT_TRUE(past.value.is_null()) << c.name;
  }
}

TEST(BoundedParse, CountsOnlyContainersOpenAtTheSameTime) {
  // Two siblings at the limit each, and a limit-deep value inside a long
  // array: neither is deeper than the limit.
  const std::string sibling = nested(kMaxJsonDepth - 1);
  EXPECT_TRUE(parse_bounded("[" + sibling + "," + sibling + "]"));
  std::string wide = "[";
  for (int i = 0; i < 10000; ++i) wide += "[],";
  EXPECT_TRUE(parse_bounded(wide + sibling + "]"));
  // Unclosed text is refused for its depth as soon as it passes the limit.
  EXPECT_EQ(parse_bounded(std::string(kMaxJsonDepth + 1, '[')).error, ParseError::kTooDeep);
  EXPECT_EQ(parse_bounded(std::string(kMaxJsonDepth, '[')).error, ParseError::kSyntax);
}

TEST(BoundedParse, RefusesVeryDeepTextWithoutBuildingIt) {
  // Deep enough to overflow the stack if any of it were built, copied or
  // written.
  for (std::size_t levels : {1000u, 65600u, 200000u}) {
    for (const std::string& open : {std::string("["), std::string("{"), std::string("[{")}) {
      auto parsed = parse_bounded<ordered_json>(nested(levels, open));
      EXPECT_EQ(parsed.error, ParseError::kTooDeep) << levels << " " << open;
    }
  }
}

TEST(BoundedParse, OtherwiseReadsLikeTheLibrary) {
  const char* texts[] = {
      "0", "-1.5e3", "\"caf\\u00e9\"", "null", " {\"b\":1,\"a\":[true,false,null]} ",
      "18446744073709551615", "[\"\\ud83d\\ude00\"]",
  };
  for (const char* text : texts) {
    auto parsed = parse_bounded<ordered_json>(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed.value, ordered_json::parse(text)) << text;
  }
  // An ordered value keeps the key order it was written in.
  EXPECT_EQ(parse_bounded<ordered_json>(R"({"b":1,"a":2})").value.dump(), R"({"b":1,"a":2})");
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "1 2", "\"\xff\"", "nul", "[1]x"}) {
    EXPECT_EQ(parse_bounded(bad).error, ParseError::kSyntax) << bad;
  }
}

TEST(BoundedParse, KeepsTheLibrarysOwnMessageForASyntaxError) {
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "1 2", "\"\xff\"", "1e999999", "[\"\\ud800\"]"}) {
    std::string thrown;
    try {
      (void)json::parse(bad);
    } catch (const json::exception& e) {
      thrown = e.what();
    }
    ASSERT_FALSE(thrown.empty()) << bad;
    EXPECT_EQ(parse_bounded(bad).message, thrown) << bad;
  }
  EXPECT_EQ(parse_bounded("[1]").message, "");
  EXPECT_EQ(parse_bounded(nested(kMaxJsonDepth + 1)).message, "");
}

TEST(BoundedParse, DescribesItsErrors) {
  EXPECT_EQ(describe_parse_error(ParseError::kTooDeep), "nested deeper than 512 levels");
  EXPECT_EQ(describe_parse_error(ParseError::kSyntax), "not valid JSON");
  EXPECT_EQ(parse_bounded(nested(11), 10).error, ParseError::kTooDeep);
  EXPECT_TRUE(parse_bounded(nested(10), 10));
}

TEST(LossyParse, LoneSurrogateEscapesBecomeReplacementCharactersAndTheRestStays) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string grin = "\xF0\x9F\x98\x80";
  const std::pair<std::string, std::string> cases[] = {
      {R"("\ud800")", fffd},
      {R"("a\ud800b")", "a" + fffd + "b"},
      {R"("\udc00x")", fffd + "x"},
      {R"("\uDBFF\u0041")", fffd + "A"},
      // A lone half beside a whole pair: only the half is replaced.
      {R"("x\ud83d\ud83d\ude00y")", "x" + fffd + grin + "y"},
      {R"("\ud83d\ude00\ude00")", grin + fffd},
      {R"("\ud83d\ude00")", grin},
      // An escaped backslash before "ud800" is text, not an escape.
      {R"("\\ud800")", "\\ud800"},
      {R"("\\\ud800")", "\\" + fffd},
  };
  for (const auto& [text, want] : cases) {
    auto parsed = parse_bounded_lossy(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed.value.get<std::string>(), want) << text;
    EXPECT_EQ(parse_bounded(text).error == ParseError::kNone, want.find(fffd) == std::string::npos) << text;
  }
  // Text without a lone half is read as it is, and nothing is copied.
  EXPECT_FALSE(replace_lone_surrogate_escapes(R"({"a":"\ud83d\ude00\n\u00e9","b":"\\"})"));
  EXPECT_EQ(*replace_lone_surrogate_escapes(R"({"delta":{"content":"\ud800"}})"), R"({"delta":{"content":"\ufffd"}})");
  // Broken escapes are left for the reader to refuse.
  for (const char* bad : {R"("\ud8")", R"("\ud800\u12")", "\"\\", R"("\uZZZZ")"})
    EXPECT_EQ(parse_bounded_lossy(bad).error, ParseError::kSyntax) << bad;
}

}  // namespace
}  // namespace lumra::common
