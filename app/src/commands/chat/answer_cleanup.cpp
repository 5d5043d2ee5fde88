#include "commands/chat/answer_cleanup.h"

#include <array>
#include <vector>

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

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool blank_line(std::string_view line) {
  for (char c : line)
    if (!is_blank(c) && c != '\r') return false;
  return true;
}

// An RST simple table's border: runs of "=" parted by blanks, two or more.
bool simple_table_border(std::string_view line) {
  int runs = 0;
  bool in_run = false;
  for (char c : line) {
    if (c == '=') {
      if (!in_run) ++runs;
      in_run = true;
    } else if (is_blank(c) || c == '\r') {
      in_run = false;
    } else {
      return false;
    }
  }
  return runs >= 2;
}

// A table's columns line up with blanks, so a paragraph with a cell rule
// or a simple-table border keeps every blank it has.
bool table_block(const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines)
    if (line.find('|') != std::string_view::npos || simple_table_border(line)) return true;
  return false;
}

// Indented code: four blanks or a tab before the text.
bool indented_code(std::string_view line) { return line.starts_with('\t') || line.starts_with("    "); }

// Squeezes each run of spaces and tabs between two other characters to one
// space; the indentation (list nesting, code) and what ends the line stay.
void append_squeezed(std::string& out, std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) out.push_back(line[i++]);
  while (i < line.size()) {
    if (!is_blank(line[i])) {
      out.push_back(line[i++]);
      continue;
    }
    std::size_t run_end = i;
    while (run_end < line.size() && is_blank(line[run_end])) ++run_end;
    if (run_end == line.size()) {
      out.append(line.substr(i));
    } else {
      out.push_back(' ');
    }
    i = run_end;
  }
}

// The prose between fenced blocks: every line break stays (a break between
// two words is not a broken word, so none is joined), blank runs inside a
// prose line are squeezed, and tables and indented code keep their blanks.
std::string clean_prose(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t last = first;
    if (!blank_line(lines[first])) {
      while (last + 1 < lines.size() && !blank_line(lines[last + 1])) ++last;
    }
    const std::vector<std::string_view> block(lines.begin() + first, lines.begin() + last + 1);
    const bool keep_all = table_block(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (first + i > 0) out.push_back('\n');
      if (keep_all || indented_code(block[i]) || blank_line(block[i])) out.append(block[i]);
      else append_squeezed(out, block[i]);
    }
    first = last + 1;
  }
  return out;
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
