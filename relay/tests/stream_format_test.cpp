// The relay's chunk bytes and its reading of the model server's stream.
#include <gtest/gtest.h>

#include "relay/generation.h"
#include "relay/stream_format.h"

namespace lumra::relay {
namespace {

// The content arrives already written as a JSON literal, quotes and escapes included, so an
// expectation pins exact bytes: the spaces after colons and commas, the key order, and the blank
// line that ends the event.
std::string chunk_of(const std::string& json_content) {
  return "data: {\"choices\": [{\"delta\": {\"content\": " + json_content +
         "}, \"index\": 0}], \"model\": \"lumra-rly-shielded\"}\n\n";
}

TEST(RelayChunk, WritesTheFixedShapeWithAsciiEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hel", R"("Hel")"},
      {"\xC3\xA9", R"("\u00e9")"},
      {"\xE2\x82\xAC 5", R"("\u20ac 5")"},
      {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
      {"  lead", R"("  lead")"},
      {"\xC3", R"("\ufffd")"},  // never passes broken UTF-8 on
      // Nor what only mimics a character: a surrogate, an overlong space.
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"a\xC0\xA0" "b", R"("a\ufffd\ufffdb")"},
  };
  for (const auto& [fragment, json] : cases) EXPECT_EQ(relay_chunk(fragment), chunk_of(json)) << json;
  EXPECT_EQ(kDoneEvent, "data: [DONE]\n\n");
}

TEST(StreamLine, KeepsOnlyNonEmptyContentFragments) {
  struct Case {
    std::string line;
    StreamLine::Kind kind;
    std::string fragment;
    // Kept apart from the kind because one line can do both: a last fragment may carry the finish
    // reason too, and a line with no fragment can still finish the answer.
    bool finished = false;
  };
  // 600 nested arrays in a field that has nothing to do with the content. The line would otherwise
  // yield "x", so the depth alone makes it ignored.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The space after "data:" is optional and blanks after the JSON are dropped, but blanks inside
  // the content stay, and a blank before "data:" makes the line no data line. The literal is
  // broken after \xFF because the b that follows would be read as another hex digit.
  const std::vector<Case> cases = {
      {R"(data: {"choices":[{"delta":{"content":"Hel"}}]})", StreamLine::kFragment, "Hel"},
      {R"(data: {"choices":[{"delta":{"content":"end"},"finish_reason":"stop"}]})", StreamLine::kFragment, "end", true},
      {R"(data: {"choices":[{"delta":{},"finish_reason":"length"}]})", StreamLine::kIgnore, "", true},
      {R"(data: {"choices":[{"delta":{},"finish_reason":null}]})", StreamLine::kIgnore, ""},
      {R"(data: {"choices":[{"delta":{"content":"x"}}],"deep":)" + deep + "}", StreamLine::kIgnore, ""},
      {R"(data:{"choices":[{"delta":{"content":" x "}}]}   )", StreamLine::kFragment, " x "},
      {R"(data: {"choices":[{"delta":{"content":"\u00e9"}}]})", StreamLine::kFragment, "\xC3\xA9"},
      // Raw bytes that are not UTF-8: one U+FFFD a broken sequence.
      {"data: {\"choices\":[{\"delta\":{\"content\":\"a\xFF" "b\xE2\x82\"}}]}", StreamLine::kFragment,
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"data: [DONE]", StreamLine::kDone, ""},
      {"data:[DONE]  ", StreamLine::kDone, ""},
      {"", StreamLine::kIgnore, ""},
      {": keep-alive", StreamLine::kIgnore, ""},
      {"event: message", StreamLine::kIgnore, ""},
      {" data: [DONE]", StreamLine::kIgnore, ""},
      {"data:", StreamLine::kIgnore, ""},
      {"data:    ", StreamLine::kIgnore, ""},
      {"data: not json", StreamLine::kIgnore, ""},
      {R"(data: {"choices":[{"delta":{"content":"half)", StreamLine::kIgnore, ""},
      {"data: [1,2]", StreamLine::kIgnore, ""},
      {R"(data: {"x":1})", StreamLine::kIgnore, ""},
      {R"(data: {"choices":[]})", StreamLine::kIgnore, ""},
      {R"(data: {"choices":[{"finish_reason":"stop"}]})", StreamLine::kIgnore, "", true},
      {R"(data: {"choices":[{"delta":{"role":"assistant","content":null}}]})", StreamLine::kIgnore, ""},
      {R"(data: {"choices":[{"delta":{"content":""}}]})", StreamLine::kIgnore, ""},
      {R"(data: {"choices":[{"delta":{"reasoning_content":"think"}}]})", StreamLine::kIgnore, ""},
  };
  for (const auto& c : cases) {
    auto parsed = classify_stream_line(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    EXPECT_EQ(parsed.fragment, c.fragment) << c.line;
    EXPECT_EQ(parsed.finished, c.finished) << c.line;
  }
}

TEST(LineSplitter, JoinsPiecesSplitAnywhere) {
  // Mixes the three line ends, LF, CRLF and a lone CR, and stops without one. CRLF counts as a
  // single end, so "\r\n\r\n" closes a line and adds just one empty one.
  const std::string stream = "data: a\n\ndata: \xC3\xA9\r\n\r\ndata: b\rdata: tail";
  const std::vector<std::string> expected = {"data: a", "", "data: \xC3\xA9", "", "data: b", "data: tail"};
  // Size 1 cuts between \r and \n and between C3 and A9, so the splitter has to remember a CR
  // across feeds or it would report an extra empty line. The largest size feeds the stream in one
  // go.
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    auto collect = [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    };
    for (std::size_t at = 0; at < stream.size(); at += piece) splitter.feed(stream.substr(at, piece), collect);
    // "data: tail" has no line end, so it comes out here and not from feed.
    splitter.finish(collect);
    EXPECT_EQ(lines, expected) << "piece size " << piece;
  }
}

TEST(LineSplitter, StopsWhenTheReaderDoes) {
  LineSplitter splitter;
  int seen = 0;
  // The reader returns true for "a" (1 < 2) and false for "b" (2 < 2). Feed must then return false
  // itself and not hand over "c".
  EXPECT_FALSE(splitter.feed("a\nb\nc\n", [&](std::string_view) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

TEST(Truthiness, FollowsJsonValues) {
  // Strings and containers go by emptiness, not by what they hold: "false" and [0] are true, ""
  // and {} are false. Numbers go by being zero, so -2 is true.
  const std::vector<std::pair<Json, bool>> cases = {
      {true, true},        {false, false},       {nullptr, false},         {0, false},
      {1, true},           {-2, true},           {0.0, false},             {0.5, true},
      {"", false},         {"false", true},      {Json::array(), false},   {Json::array({0}), true},
      {Json::object(), false}, {Json{{"a", 1}}, true},
  };
  for (const auto& [value, truthy] : cases) EXPECT_EQ(is_truthy(value), truthy) << value.dump();
}

}  // namespace
}  // namespace lumra::relay
