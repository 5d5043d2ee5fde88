#pragma once
// Finding the tool calls a model wrote in a round's raw text: tagged calls
// (<tool_call>{...}</tool_call>, usually without the closing tag because it
// is a stop string) and fenced blocks. Model JSON is often slightly wrong,
// so the parser repairs trailing commas, raw line breaks and tabs inside
// strings and typographic quotes before it gives up.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

namespace lumra::chat {

using ToolCall = nlohmann::json;

// "<tool_call>\s*([\s\S]*?)(?:\s*</tool_call>|\s*$)"; group 1 is the call.
const RE2& tool_tag_re();
// A fence, "(?:tool|python|json)?\s*\n([\s\S]*?)", a fence.
const RE2& tool_block_re();
// ",\s*([}\]])".
const RE2& trailing_comma_re();

struct PatternMatch {
  std::size_t begin = 0;  // the whole match
  std::size_t end = 0;
  std::string_view group;  // group 1
};

// Every non-overlapping match, left to right.
std::vector<PatternMatch> find_all(const RE2& re, std::string_view text);
// The text with every match of `re` removed.
std::string remove_matches(const RE2& re, std::string_view text);

// The JSON object of one captured call, or none.
std::optional<nlohmann::json> parse_tool_call_json(std::string_view text);

// The call a fenced block's body holds: a JSON object with "name" or
// "action"; none for anything else (code, data, a broken call).
std::optional<ToolCall> block_call(std::string_view body);

// The text without its fenced tool calls (the matches of `tool_block_re`
// whose body is a call) and without its tagged calls. Every other fenced
// block stays byte for byte: a model's Python or JSON answer is not a call.
std::string remove_tool_calls(std::string_view text);

// The byte position of the first tagged or fenced call, or none.
std::optional<std::size_t> first_tool_call(std::string_view text);

// The calls of a round in order of appearance: the fenced calls when there
// is at least one, else the tagged ones.
std::vector<ToolCall> collect_tool_calls(std::string_view round_text);

// True when a captured block begins with "{" and names "action" or "name",
// whether or not it parses.
bool looks_like_broken_tool_call(std::string_view round_text);

// The member "action" when it is a string, else "name" when it is a
// string, else empty.
std::string tool_call_name(const ToolCall& call);
// The member "arguments" when present, else the whole call.
nlohmann::json tool_call_arguments(const ToolCall& call);

}  // namespace lumra::chat
