/*
 * Turns the raw text of a model's round into JSON tool calls and cuts those calls out of the text.
 * Fenced blocks are found by call_blocks, which keeps only bodies that block_call accepts;
 * collecting, removing and locating calls build on it, so they agree on what a fenced call is.
 * Tagged calls go through the tag pattern, and parse_tool_call_json does the parsing and the
 * repairs for both kinds. Matches hold views into the searched text, which must outlive them.
 */
#include "commands/chat/tool_call_parser.h"

#include "commands/chat/json_quotes.h"
#include "commands/chat/unicode_regex.h"
#include "common/bounded_json.h"
#include "common/text.h"

namespace lumra::chat {

// [\s\S] is written \C: it also spans invalid bytes, so one stray byte in
// a model reply cannot hide the rest of a call.
const RE2& tool_tag_re() {
  // Built once and never freed, so the returned reference stays good. The lazy group ends at the
  // first closing tag or, without one, runs to the end of the text, so an unclosed call takes
  // everything after it.
  static const RE2* re =
      compile_or_die("<tool_call>" + white_space_class() + "*(\\C*?)(?:" + white_space_class() +
                         "*</tool_call>|" + white_space_class() + "*$)",
                     "valid tool tag regex");
  return *re;
}

const RE2& tool_block_re() {
  // A line break must follow the fence or its label, so a fence labelled javascript does not
  // match.
  static const RE2* re = compile_or_die(
      "```(?:tool|python|json)?" + white_space_class() + "*\\n(\\C*?)```", "valid tool block regex");
  return *re;
}

const RE2& trailing_comma_re() {
  static const RE2* re = compile_or_die("," + white_space_class() + "*([}\\]])", "valid regex");
  return *re;
}

std::vector<PatternMatch> find_all(const RE2& re, std::string_view text) {
  std::vector<PatternMatch> out;
  re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece groups[2];
  const int n = re.NumberOfCapturingGroups() >= 1 ? 2 : 1;
  std::size_t pos = 0;
  while (pos <= text.size() && re.Match(whole, pos, text.size(), RE2::UNANCHORED, groups, n)) {
    PatternMatch m;
    m.begin = static_cast<std::size_t>(groups[0].data() - text.data());
    m.end = m.begin + groups[0].size();
    if (n == 2 && groups[1].data() != nullptr)
      m.group = std::string_view(groups[1].data(), groups[1].size());
    out.push_back(m);
    // An empty match does not move the position, so one byte is added to keep the loop from
    // finding it forever.
    pos = m.end > m.begin ? m.end : m.end + 1;
  }
  return out;
}

std::string remove_matches(const RE2& re, std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  for (const PatternMatch& m : find_all(re, text)) {
    out.append(text.substr(pos, m.begin - pos));
    pos = m.end;
  }
  out.append(text.substr(pos));
  return out;
}

namespace {

std::optional<nlohmann::json> parse_json(std::string_view text) {
  auto parsed = common::parse_bounded(text);
  if (!parsed) return std::nullopt;
  return std::move(parsed.value);
}

// Tool calls are shallow; a reply nested past the limit for outside JSON
// is broken output, not worth the repairs tried on it.
bool nested_too_deep(std::string_view text) {
  std::size_t depth = 0;
  JsonQuoteTracker quotes;
  for (char c : text) {
    if (!quotes.outside(c)) continue;
    if (c == '{' || c == '[') {
      if (++depth > common::kMaxJsonDepth) return true;
    } else if ((c == '}' || c == ']') && depth > 0) {
      // Reached only above zero, so a stray closer cannot wrap the unsigned count.
      --depth;
    }
  }
  return false;
}

bool names_a_tool(std::string_view text) {
  return text::contains(text, "\"action\"") || text::contains(text, "\"name\"");
}

// Raw tabs and line feeds inside strings become escapes, carriage returns
// inside strings go, typographic double quotes become plain ones.
std::string repair_strings(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  bool escaped = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const text::DecodedChar c = text::decode_at(text, i);
    const std::string_view raw = text.substr(i, c.size);
    i += c.size;
    // The character after a backslash is copied untouched, so an escaped quote does not end the
    // string.
    if (escaped) {
      out.append(raw);
      escaped = false;
      continue;
    }
    if (c.valid && (c.code == 0x201C || c.code == 0x201D)) {
      out += '"';
      continue;
    }
    switch (c.code) {
      case '"':
        out += '"';
        in_string = !in_string;
        break;
      case '\\':
        out += '\\';
        if (in_string) escaped = true;
        break;
      case '\t':
        out += in_string ? "\\t" : "\t";
        break;
      case '\n':
        out += in_string ? "\\n" : "\n";
        break;
      case '\r':
        if (!in_string) out += '\r';
        break;
      default:
        out.append(raw);
    }
  }
  return out;
}

}  // namespace

// Tries the text as it stands, then without trailing commas, then with the strings repaired as
// well, so valid JSON is never altered. The comma pattern does not know strings and would also
// change ",}" inside one, hence its place after the strict attempt.
std::optional<nlohmann::json> parse_tool_call_json(std::string_view text) {
  const std::string_view t = text::trim(text);
  if (t.empty() || t.front() != '{' || !names_a_tool(t) || nested_too_deep(t)) return std::nullopt;
  if (auto v = parse_json(t)) return v;
  std::string u(t);
  RE2::GlobalReplace(&u, trailing_comma_re(), "\\1");
  if (auto v = parse_json(u)) return v;
  return parse_json(repair_strings(u));
}

std::optional<ToolCall> block_call(std::string_view body) {
  auto v = parse_tool_call_json(body);
  // The search in the raw text also passes a nested key: {"data":{"name":1}} parses but is refused
  // here, since the key must be at the top level.
  if (v && v->is_object() && (v->contains("name") || v->contains("action"))) return v;
  return std::nullopt;
}

namespace {

struct CallBlock {
  PatternMatch match;
  ToolCall call;
};

// The fenced calls, tried at every fence: a block that is not a call (code,
// or the text between two code blocks that the pattern pairs wrongly) is
// passed over without hiding the fences after it, so a call written after
// a JavaScript block is still found.
std::vector<CallBlock> call_blocks(std::string_view text) {
  std::vector<CallBlock> calls;
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece groups[2];
  std::size_t pos = 0;
  while (auto fence = text::find_bytes(text, "```", pos)) {
    // After a refusal the search resumes one byte on, so the fence that closed this block can open
    // the next.
    pos = *fence + 1;
    if (!tool_block_re().Match(whole, *fence, text.size(), RE2::ANCHOR_START, groups, 2)) continue;
    const std::string_view body(groups[1].data(), groups[1].size());
    auto call = block_call(body);
    if (!call) continue;
    const std::size_t end = *fence + groups[0].size();
    calls.push_back({{*fence, end, body}, std::move(*call)});
    // The closing fence of an accepted call is skipped, or it could pair with a later fence as the
    // start of another block.
    pos = end;
  }
  return calls;
}

}  // namespace

// Fenced calls go first. One that is wrapped in tags leaves an empty pair behind, which the tag
// pass then removes; an unclosed tag takes the rest of the text with it.
std::string remove_tool_calls(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  for (const CallBlock& block : call_blocks(text)) {
    out.append(text.substr(pos, block.match.begin - pos));
    pos = block.match.end;
  }
  out.append(text.substr(pos));
  return remove_matches(tool_tag_re(), out);
}

std::optional<std::size_t> first_tool_call(std::string_view text) {
  std::optional<std::size_t> first = text::find_bytes(text, "<tool_call>");
  const std::vector<CallBlock> calls = call_blocks(text);
  if (!calls.empty() && (!first || calls.front().match.begin < *first)) first = calls.front().match.begin;
  return first;
}

std::vector<ToolCall> collect_tool_calls(std::string_view round_text) {
  std::vector<ToolCall> blocks;
  for (CallBlock& block : call_blocks(round_text)) blocks.push_back(std::move(block.call));
  // A call wrapped in both forms is therefore returned once.
  if (!blocks.empty()) return blocks;
  std::vector<ToolCall> tags;
  for (const PatternMatch& m : find_all(tool_tag_re(), round_text)) {
    if (auto v = parse_tool_call_json(m.group)) tags.push_back(std::move(*v));
  }
  return tags;
}

// Also true for a call that parses, so it points to a broken one only after collect_tool_calls has
// returned none.
bool looks_like_broken_tool_call(std::string_view round_text) {
  for (const RE2* re : {&tool_block_re(), &tool_tag_re()}) {
    for (const PatternMatch& m : find_all(*re, round_text)) {
      const std::string_view g = text::trim(m.group);
      if (!g.empty() && g.front() == '{' && names_a_tool(g)) return true;
    }
  }
  return false;
}

std::string tool_call_name(const ToolCall& call) {
  if (!call.is_object()) return "";
  for (const char* key : {"action", "name"}) {
    auto it = call.find(key);
    if (it != call.end() && it->is_string()) return it->get<std::string>();
  }
  return "";
}

nlohmann::json tool_call_arguments(const ToolCall& call) {
  if (call.is_object()) {
    auto it = call.find("arguments");
    if (it != call.end()) return *it;
  }
  // A flat call such as {"action":"x","path":"p"} is its own arguments, so the name key is among
  // them.
  return call;
}

}  // namespace lumra::chat
