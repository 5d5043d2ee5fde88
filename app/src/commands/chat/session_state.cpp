/*
 * Condenses a chat history into one JSON object of five string lists, and holds related text
 * extractors. A first pass takes asks from user messages, and actions and references from
 * assistant messages; an entry holding an earlier state passes on its done, refs and notes lists.
 * A second pass, from the last user message onward, collects questions put to the user. Tool
 * blocks are searched with regular expressions and not parsed, so a block with damaged JSON can
 * still contribute.
 */
#include "commands/chat/session_state.h"

#include <algorithm>

#include "commands/chat/tool_call_parser.h"
#include "commands/chat/unicode_regex.h"
#include "common/text.h"

namespace lumra::chat {

namespace {

constexpr std::size_t ASK_CHARS = 70;
constexpr std::size_t MAX_ASKS_BEFORE_PUSH = 5;
constexpr std::size_t TITLE_CHARS = 50;
constexpr std::size_t QUESTION_CHARS = 90;
constexpr std::size_t MAX_TOKEN_REFS = 16;
// Tested after an assistant message has been added, so the result can exceed it; the other limits
// count characters or entries.
constexpr std::size_t STATE_BYTE_LIMIT = 1200;

// A JSON string body: anything but a quote or backslash, or an escape.
const std::string JSON_STRING_BODY = "((?:[^\"\\\\]|\\\\.)*?)";

// Ends with the value's opening quote, so the caller adds only the value and closing quote. The
// key goes in unescaped and must hold no regex operators.
std::string key_colon(const char* key) {
  const std::string& ws = white_space_class();
  return "\"" + std::string(key) + "\"" + ws + "*:" + ws + "*\"";
}

// The pattern is compiled on the first call and kept for the life of the process. Names run from 2
// to 41 characters.
const RE2& name_re() {
  static const RE2* re = compile_or_die(key_colon("name") + "([a-zA-Z][a-zA-Z0-9_]{1,40})\"",
                                        "valid regex");
  return *re;
}

// The lazy body ends at the first unescaped quote. The captured text keeps its backslashes, since
// nothing unescapes it.
const RE2& title_re() {
  static const RE2* re = compile_or_die(key_colon("title") + JSON_STRING_BODY + "\"", "valid regex");
  return *re;
}

const RE2& id_re() {
  static const RE2* re =
      compile_or_die(key_colon("id") + "([" + word_ranges() + "-]{3,64})\"", "valid regex");
  return *re;
}

const RE2& question_re() {
  static const std::string ws = white_space_class();
  static const RE2* re = compile_or_die(
      "\"(?:question|prompt)\"" + ws + "*:" + ws + "*\"" + JSON_STRING_BODY + "\"", "valid regex");
  return *re;
}

// The reference token without its two \b, which RE2 only knows in ASCII;
// the boundaries are checked in code with Unicode word characters.
const RE2& ref_token_re() {
  static const std::string w = "[" + word_ranges() + "]";
  static const RE2* re = compile_or_die(
      "([A-Z][A-Z0-9]{1,11}:" + w + "[" + word_ranges() + "-]{3,})", "valid regex");
  return *re;
}

const RE2& doc_id_re() {
  static const RE2* re = compile_or_die(
      "Document id:" + white_space_class() + "+([^" + white_space_ranges() + ".,;)\\]]+)",
      "valid regex");
  return *re;
}

// The result points into `text` and is valid only as long as that text is.
std::optional<std::string_view> first_group(const RE2& re, std::string_view text) {
  re2::StringPiece group;
  if (!RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re, &group)) return std::nullopt;
  return std::string_view(group.data(), group.size());
}

bool word_before(std::string_view text, std::size_t at) {
  if (at == 0) return false;
  const text::DecodedChar c = text::decode_at(text, text::previous_char_start(text, at));
  return c.valid && text::is_regex_word(c.code);
}

// Reference tokens such as "DOC:a1b2c3", with Unicode word boundaries on
// both sides, as `\b(...)\b` finds them; `visit` returns false to stop.
template <class Visit>
void for_each_ref_token(std::string_view text, Visit visit) {
  const RE2& re = ref_token_re();
  re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece groups[1];
  std::size_t from = 0;
  while (from < text.size() && re.Match(whole, from, text.size(), RE2::UNANCHORED, groups, 1)) {
    const std::size_t begin = static_cast<std::size_t>(groups[0].data() - text.data());
    std::size_t end = begin + groups[0].size();
    bool ok = !word_before(text, begin);
    if (ok) {
      // The greedy run may end in "-"; the boundary lies before those.
      const std::size_t colon = text.find(':', begin);
      while (end > colon && text[end - 1] == '-') --end;
      // Trimming can undercut the pattern's minimum of four: "DOC:ab--" matches, but shrinks to
      // "ab" and is refused, while "DOC:a1b2-" gives "DOC:a1b2".
      ok = text::char_count(text.substr(colon + 1, end - colon - 1)) >= 4;
    }
    // A match starts with an ASCII capital, so one byte further is still the start of a character.
    if (!ok) {
      from = begin + 1;  // the pattern may still match from a later start
      continue;
    }
    if (!visit(std::string(text.substr(begin, end - begin)))) return;
    from = end;
  }
}

struct StateLists {
  std::vector<std::string> asks, done, notes, open, refs;

  // Keeps the order in which values were first seen; the linear search suits these short lists.
  static void add_unique(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
  }

  std::size_t bytes() const {
    std::size_t n = 0;
    // `open` is left out because it is filled only after the loop that checks this size.
    for (const auto* list : {&done, &refs, &notes, &asks})
      for (const std::string& s : *list) n += s.size();
    return n;
  }
};

void take_earlier_state(StateLists& state, std::string_view rest) {
  const auto value = extract_json_object(rest);
  if (!value || !value->is_object()) return;
  auto take = [&](const char* key, std::vector<std::string>& into) {
    auto it = value->find(key);
    // A missing or mistyped key leaves its list alone, so a partial state still gives what it has.
    if (it == value->end() || !it->is_array()) return;
    for (const auto& element : *it)
      if (element.is_string()) StateLists::add_unique(into, element.get<std::string>());
  };
  take("done", state.done);
  take("refs", state.refs);
  take("notes", state.notes);
  take("open", state.asks);
}

void take_tool_blocks(StateLists& state, std::string_view content) {
  for (const PatternMatch& m : find_all(tool_tag_re(), content)) {
    const std::string_view block = content.substr(m.begin, m.end - m.begin);
    const auto name = first_group(name_re(), block);
    if (!name) continue;
    std::string entry(*name);
    // Title and id are optional: name "create_doc", title "Plan" and id "a1b2" give `create_doc
    // "Plan" (a1b2)`, and the id also joins refs.
    if (const auto title = first_group(title_re(), block)) {
      entry += " \"";
      entry.append(text::first_chars(*title, TITLE_CHARS));
      entry += '"';
    }
    if (const auto id = first_group(id_re(), block)) {
      entry += " (";
      entry.append(*id);
      entry += ')';
      StateLists::add_unique(state.refs, std::string(*id));
    }
    StateLists::add_unique(state.done, std::move(entry));
  }
}

}  // namespace

std::string compact_history_to_state(const std::vector<SessionMessage>& messages) {
  StateLists state;
  for (const SessionMessage& message : messages) {
    if (message.role == "system") continue;
    const std::string_view content = message.content;
    // Tested before the user and assistant roles, so a state stored under either is not mistaken
    // for an ordinary message.
    if (content.starts_with(SESSION_STATE_PREFIX)) {
      take_earlier_state(state, content.substr(SESSION_STATE_PREFIX.size()));
      continue;
    }
    if (message.role == "user") {
      const std::string_view t = text::trim(content);
      // The size is read before adding, so a list of five still takes a sixth; later asks are
      // dropped and the earliest stay.
      if (!t.empty() && state.asks.size() <= MAX_ASKS_BEFORE_PUSH)
        state.asks.emplace_back(text::first_chars(t, ASK_CHARS));
    } else if (message.role == "assistant") {
      take_tool_blocks(state, content);
      // The cap governs only tokens found in prose; ids from tool blocks are added regardless.
      if (state.refs.size() < MAX_TOKEN_REFS) {
        for_each_ref_token(content, [&](std::string token) {
          StateLists::add_unique(state.refs, std::move(token));
          return state.refs.size() < MAX_TOKEN_REFS;
        });
      }
      // Stops the first pass only; the search for open questions below still covers the later
      // messages.
      if (state.bytes() > STATE_BYTE_LIMIT) break;
    }
  }

  // Questions put to the user since the last user message are still open.
  std::optional<std::size_t> last_user;
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (messages[i].role == "user") last_user = i;
  // Without a user message there is no starting point, and `open` stays empty.
  if (last_user) {
    for (std::size_t i = *last_user; i < messages.size(); ++i) {
      if (messages[i].role != "assistant") continue;
      const std::string_view content = messages[i].content;
      for (const PatternMatch& m : find_all(tool_tag_re(), content)) {
        const std::string_view block = content.substr(m.begin, m.end - m.begin);
        if (!text::contains(block, "ask_user")) continue;
        if (const auto question = first_group(question_re(), block))
          StateLists::add_unique(state.open, std::string(text::first_chars(*question, QUESTION_CHARS)));
      }
    }
  }

  nlohmann::json out = nlohmann::json::object();
  out["asks"] = state.asks;
  out["done"] = state.done;
  out["notes"] = state.notes;
  out["open"] = state.open;
  out["refs"] = state.refs;
  // With the default handler, dump throws on invalid UTF-8; this one writes the replacement
  // character instead.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> extract_json_object(std::string_view text) {
  const std::size_t start = text.find('{');
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == '{') {
      // For `x {"a":{}} y` the depth runs 1, 2, 1, 0 and `{"a":{}}` is parsed. The scan starts on
      // a brace and returns at zero, so the unsigned depth cannot wrap.
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      auto parsed = common::parse_bounded(text.substr(start, i - start + 1));
      if (!parsed) return std::nullopt;
      return std::move(parsed.value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> extract_doc_id_from_context(std::string_view inline_context) {
  const auto id = first_group(doc_id_re(), inline_context);
  // Copies the id, because the match is only a view into the argument.
  if (!id) return std::nullopt;
  return std::string(*id);
}

std::optional<unsigned long long> parse_ctx_size(std::string_view value) {
  return text::parse_unsigned_decimal(value);
}

}  // namespace lumra::chat
