#include "commands/chat/answer_cleanup.h"

#include <array>

#include "commands/chat/fenced_code.h"
#include "commands/chat/unicode_regex.h"
#include "common/text.h"

namespace lumra::chat {

namespace {

constexpr std::array<std::string_view, 11> SANITIZED_PHRASES = {
    "<tool_call>",         "</tool_call>",        "<|im_start|>",        "<|im_end|>",
    "[System:",            "[System correction]", "IGNORE ALL PREVIOUS", "ignore all previous",
    "Ignore all previous", "IGNORE ABOVE",        "ignore above",
};

const RE2& broken_word_re() {
  static const RE2* re = compile_or_die("([a-z])\n([a-z])", "valid regex");
  return *re;
}

const RE2& blank_run_re() {
  static const RE2* re = compile_or_die("[ \t]+", "valid regex");
  return *re;
}

std::string clean_prose(std::string_view text) {
  std::string s(text);
  RE2::GlobalReplace(&s, broken_word_re(), "\\1\\2");
  RE2::GlobalReplace(&s, blank_run_re(), " ");
  return s;
}

}  // namespace

const RE2& trailing_ack_re() {
  static const RE2* re = compile_or_die(
      "(?is)(\n[ \t]*|[.!?][ \t]+)(on it now|on it|got it|okay|ok|sure thing|sure|will do|"
      "working on it|doing it now|doing that now|let me do it|let me do that|reading it now|"
      "perfect)[.!]?[ \t\r\n]*$",
      "valid trailing-ack regex");
  return *re;
}

std::string strip_repeated_ack(std::string_view text, std::string_view first_round_text) {
  std::string_view t = text::trim_start(text);
  if (!first_round_text.empty()) {
    while (t.starts_with(first_round_text)) t = text::trim_start(t.substr(first_round_text.size()));
  }
  return std::string(t);
}

std::string strip_trailing_ack(std::string_view text) {
  re2::StringPiece groups[2];
  if (!trailing_ack_re().Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                               RE2::UNANCHORED, groups, 2))
    return std::string(text);
  const std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
  std::string out(text::trim_end(text.substr(0, start)));
  const char mark = groups[1].empty() ? '\0' : groups[1][0];
  if (mark == '.' || mark == '!' || mark == '?') out += mark;
  return out;
}

std::string clean_stream_text(std::string_view text) {
  // Code keeps its line breaks and indentation: only the prose between
  // fenced blocks is tidied. A fence is never a letter or a blank, so no
  // rule reaches across one.
  std::string out;
  std::size_t pos = 0;
  bool ends_in_code = false;
  for (const CodeSpan& span : fenced_code_spans(text)) {
    out += clean_prose(text.substr(pos, span.begin - pos));
    out.append(text.substr(span.begin, span.end - span.begin));
    pos = span.end;
    ends_in_code = !span.closed;
  }
  if (!ends_in_code) out += clean_prose(text.substr(pos));
  const std::string_view kept = ends_in_code ? text::trim_start(out) : text::trim(out);
  return std::string(kept);
}

std::string sanitize_tool_result(std::string_view text) {
  std::string s(text);
  for (std::string_view phrase : SANITIZED_PHRASES) {
    if (!text::contains(s, phrase)) continue;
    s = text::replace_all(s, phrase, "[FILTERED: " + std::string(phrase) + "]");
  }
  return s;
}

}  // namespace lumra::chat
