/*
 * Pins how tool calls are found in a model's answer, either after a <tool_call> tag or in a fenced
 * block, and how the JSON within is read even when it is slightly damaged. collect_tool_calls
 * returns the calls as JSON, from which tool_call_name and tool_call_arguments read. The same
 * recognition decides what remove_tool_calls takes out of the prose and where first_tool_call
 * points. Many cases therefore concern text that looks like a call but is not one, above all
 * ordinary code blocks.
 */
#include "commands/chat/tool_call_parser.h"

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

using nlohmann::json;

TEST(ParseToolCallJson, ReadsAndRepairsModelJson) {
  // An empty expected value means that the text must be refused as a call.
  struct Case {
    const char* text;
    std::optional<json> expected;
  };
  // The repairs covered are trailing commas in objects and arrays, raw line breaks and tabs within
  // strings, and curly quotes used as delimiters. A raw CR LF pair comes out as a single line
  // feed. Repair has limits: a cut-off object, text after the object and an invalid UTF-8 byte are
  // refused and not patched up.
  const std::vector<Case> cases = {
      {"  {\"name\": \"list_scopes\", \"arguments\": {}}\n", json{{"name", "list_scopes"}, {"arguments", json::object()}}},
      {"{\"name\": \"list_scopes\", \"arguments\": {},}", json{{"name", "list_scopes"}, {"arguments", json::object()}}},
      {"{\"name\": \"x\", \"arguments\": {\"a\": [1, 2 ,\n ],}}", json{{"name", "x"}, {"arguments", {{"a", {1, 2}}}}}},
      {"{\"name\": \"create_note\", \"arguments\": {\"body\": \"line one\r\nline\ttwo\"}}",
       json{{"name", "create_note"}, {"arguments", {{"body", "line one\nline\ttwo"}}}}},
      {"{\"name\": \xE2\x80\x9C" "find_files\xE2\x80\x9D}", json{{"name", "find_files"}}},
      // Step one needs a plain-quoted "name" or "action".
      {"{\xE2\x80\x9C" "name\xE2\x80\x9D: \xE2\x80\x9C" "x\xE2\x80\x9D}", std::nullopt},
      {"{\"action\": \"read_url\", \"url\": \"a\\\"b\"}", json{{"action", "read_url"}, {"url", "a\"b"}}},
      // Not calls: no "name"/"action" member, not an object, empty, unreadable.
      {"{\"title\": \"x\"}", std::nullopt},
      {"[{\"name\": \"x\"}]", std::nullopt},
      {"", std::nullopt},
      {"{\"name\": \"find_files\", \"arguments\": {", std::nullopt},
      {"{\"name\": \"a\"} trailing", std::nullopt},
      {"{\"name\": \"bad \xFF byte\"}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_tool_call_json(c.text), c.expected);
  }
}

TEST(CollectToolCalls, FindsTaggedAndFencedCalls) {
  // The closing tag is missing here, and the call still counts because its JSON is complete.
  auto calls = collect_tool_calls(
      "Sure.<tool_call>\n{\"name\": \"find_files\", \"arguments\": {\"query\": \"report\"}}");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(tool_call_name(calls[0]), "find_files");
  EXPECT_EQ(tool_call_arguments(calls[0]), (json{{"query", "report"}}));

  calls = collect_tool_calls(
      "<tool_call>{\"name\": \"a\"}</tool_call> and <tool_call> {\"name\": \"b\"} </tool_call>");
  // Each tag is matched up to its own closing tag. A match running on to the last one would merge
  // the two calls and the prose between them.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(tool_call_name(calls[1]), "b");

  // A fenced call wins over the tagged ones of the same round.
  calls = collect_tool_calls(
      "```json\n{\"name\": \"create_note\", \"arguments\": {\"title\": \"t\"}}\n```\n"
      "<tool_call>{\"name\": \"find_files\"}");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(tool_call_name(calls[0]), "create_note");

  // A fenced block without a call leaves the tagged calls in force.
  calls = collect_tool_calls("```\n{\"title\": \"x\"}\n```<tool_call>{\"name\": \"t\"}");
  // The fenced object is valid JSON but has neither name nor action, so it must not suppress the
  // tagged call after it.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(tool_call_name(calls[0]), "t");

  EXPECT_TRUE(collect_tool_calls("no calls here ```python\nprint(1)\n```").empty());
}

TEST(CollectToolCalls, UnicodeWhiteSpaceAroundTheCall) {
  // U+00A0 and U+3000 are white space for the patterns too.
  auto calls = collect_tool_calls("<tool_call>\xC2\xA0{\"name\": \"x\"}\xE3\x80\x80</tool_call>");
  ASSERT_EQ(calls.size(), 1u);
  // The no-break space stands between the block's language word and the line break, where it must
  // not turn the word into another language.
  auto blocks = collect_tool_calls("```tool\xC2\xA0\n{\"name\": \"y\"}\n```");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(tool_call_name(blocks[0]), "y");
}

TEST(ToolCallName, ActionWinsThenNameThenEmpty) {
  // This flat form keeps its parameters beside the action. With no "arguments" member the whole
  // call is returned as the arguments, so "url" can still be read there.
  const json call = {{"action", "read_url"}, {"name", "web_search"}, {"url", "x"}};
  EXPECT_EQ(tool_call_name(call), "read_url");
  EXPECT_EQ(tool_call_arguments(call), call);
  // An action that is not a string is passed over and the name is used. A null name or a value
  // that is not an object gives an empty string instead of an exception.
  EXPECT_EQ(tool_call_name(json{{"action", 3}, {"name", "n"}}), "n");
  EXPECT_EQ(tool_call_name(json{{"name", nullptr}}), "");
  EXPECT_EQ(tool_call_name(json::array()), "");
  // The arguments are returned as they are, even when they are not an object, so callers have to
  // check the type themselves.
  EXPECT_EQ(tool_call_arguments(json{{"name", "n"}, {"arguments", "text"}}), json("text"));
}

TEST(LooksLikeBrokenToolCall, TrueForAnAttemptedCall) {
  // A call counts as broken when it names a tool but its JSON cannot be read. The fenced title
  // object below is readable data, and "not json" shows no sign of a name, so neither counts.
  EXPECT_TRUE(looks_like_broken_tool_call("<tool_call>{\"name\": \"find_files\", \"arguments\": {"));
  EXPECT_TRUE(looks_like_broken_tool_call("```tool\n{\"action\": \"x\", oops}\n```"));
  EXPECT_FALSE(looks_like_broken_tool_call("```\n{\"title\": \"x\"}\n```"));
  EXPECT_FALSE(looks_like_broken_tool_call("<tool_call>not json"));
  EXPECT_FALSE(looks_like_broken_tool_call("plain prose"));
}

TEST(ToolPatterns, MatchSpansAndRemoval) {
  // The tag match begins at byte 1 and spans 11 + 13 + 12 = 36 bytes, so its end is 37, the offset
  // of "b". The end is thus exclusive, and the group holds the JSON without the tags.
  const std::string text = "a<tool_call>{\"name\": \"x\"}</tool_call>b```json\n{}\n```c";
  auto tags = find_all(tool_tag_re(), text);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].begin, 1u);
  EXPECT_EQ(text.substr(tags[0].end, 1), "b");
  EXPECT_EQ(tags[0].group, "{\"name\": \"x\"}");
  // The block pattern goes by shape alone and removes "{}", which is no call. remove_tool_calls is
  // stricter and keeps such blocks.
  EXPECT_EQ(remove_matches(tool_block_re(), remove_matches(tool_tag_re(), text)), "abc");
  // Without the closing tag the call runs to the end, trailing space excluded.
  auto open = find_all(tool_tag_re(), "<tool_call> {\"name\": 1}  \n ");
  ASSERT_EQ(open.size(), 1u);
  // The white space on both sides of the JSON stays out of the group, so it can be parsed as it
  // is.
  EXPECT_EQ(open[0].group, "{\"name\": 1}");
}

// Only fenced blocks that are calls leave the prose; code of any language,
// data and the text between two blocks stay byte for byte.
TEST(RemoveToolCalls, KeepsEveryBlockThatIsNotACall) {
  const std::string call = "```tool\n{\"action\": \"create_note\", \"arguments\": {\"title\": \"t\"}}\n```";
  // Two neighbouring blocks are the hard case: the closing fence of the first must not be read as
  // the opening of a block that reaches to the next fence, or the text between them would vanish.
  // Line breaks around a removed call stay, so "Saving.\n" and "\nDone." meet as an empty line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Here is code:\n\n```python\ndef greet(name):\n    return name\n```\n\nDone.",
       "Here is code:\n\n```python\ndef greet(name):\n    return name\n```\n\nDone."},
      {"```json\n{\"title\": \"x\", \"items\": [1, 2]}\n```", "```json\n{\"title\": \"x\", \"items\": [1, 2]}\n```"},
      {"```js\na()\n```\nbetween\n```\nbare\n```", "```js\na()\n```\nbetween\n```\nbare\n```"},
      {"```\n  indented\n```", "```\n  indented\n```"},
      {"Saving.\n" + call + "\nDone.", "Saving.\n\nDone."},
      {"```python\nprint(1)\n```\n" + call, "```python\nprint(1)\n```\n"},
      {"```javascript\nrun()\n```\n\n" + call + "\nok", "```javascript\nrun()\n```\n\n\nok"},
      {"a<tool_call>{\"name\": \"x\"}</tool_call>b", "ab"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(remove_tool_calls(in), out) << in;
}

TEST(CollectToolCalls, ACallAfterACodeBlockIsFound) {
  const std::string call = "```tool\n{\"action\": \"create_note\", \"arguments\": {\"title\": \"t\"}}\n```";
  // Each lead ends with a bare closing fence. Pairing that fence with the one of the call would
  // hide the call, so the blocks have to be matched from the start of the text.
  for (const std::string lead : {"```javascript\nrun()\n```\n\n", "```python\nprint(1)\n```\n", "```\nbare\n```\n"}) {
    const std::string text = "Here:\n" + lead + call;
    auto calls = collect_tool_calls(text);
    ASSERT_EQ(calls.size(), 1u) << text;
    EXPECT_EQ(tool_call_name(calls[0]), "create_note");
    // The position is that of the opening fence, not of the JSON, so text cut there holds no part
    // of the call.
    EXPECT_EQ(first_tool_call(text), text.find("```tool"));
  }
  EXPECT_EQ(first_tool_call("```python\nprint(1)\n```"), std::nullopt);
  // The same holds for tags: "x " takes two bytes, and the offset is that of the tag itself.
  EXPECT_EQ(first_tool_call("x <tool_call>{\"name\": \"a\"}"), 2u);
}

}  // namespace
}  // namespace lumra::chat
