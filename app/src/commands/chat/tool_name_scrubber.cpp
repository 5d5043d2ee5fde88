#include "commands/chat/tool_name_scrubber.h"

#include <algorithm>
#include <vector>

#include "commands/tools/tool_table.h"
#include "common/text.h"

namespace lumra::chat {

namespace {

constexpr std::size_t LONGEST_NAME = std::ranges::max(SCRUBBED_TOOL_NAMES, {},
                                                      &std::string_view::size)
                                         .size();
// Characters of context on each side of a name that tidying may touch.
constexpr std::size_t CONTEXT_CHARS = 4;
constexpr int MAX_TIDY_STEPS = 3;
// The most tidying context (backticks, spaces, "(") that ends the output
// and is held back for the tidying of a name that may follow.
constexpr std::size_t MAX_HELD_TAIL = 4096;

bool is_name_char(std::string_view text, std::size_t at) {
  const text::DecodedChar c = text::decode_at(text, at);
  return c.code == '_' || (c.valid && text::is_alphanumeric(c.code));
}

bool matches_name(std::string_view word) {
  if (word.size() > LONGEST_NAME) return false;
  for (std::string_view name : SCRUBBED_TOOL_NAMES)
    if (text::ascii_iequals(word, name)) return true;
  return false;
}

// A run of name characters that more text could still turn into a name.
bool may_grow_into_name(std::string_view run) {
  if (run.size() > LONGEST_NAME) return false;
  for (std::string_view name : SCRUBBED_TOOL_NAMES)
    if (run.size() <= name.size() && text::ascii_iequals(run, name.substr(0, run.size()))) return true;
  return false;
}

// The characters before a removal that tidying looks at or drops.
bool is_tidy_context(char c) { return c == ' ' || c == '`' || c == '('; }

// Where the characters before `at` that tidying a following removal may
// look at or drop begin: the spaces, backticks and "(" right before it.
std::size_t tidy_context_start(std::string_view text, std::size_t at) {
  for (std::size_t k = 0; k < CONTEXT_CHARS && at > 0; ++k) {
    if (!is_tidy_context(text[at - 1])) break;
    --at;
  }
  return at;
}

struct Occurrence {
  std::size_t begin;
  std::size_t end;
};

std::size_t back_chars(std::string_view text, std::size_t at, std::size_t count) {
  for (std::size_t k = 0; k < count && at > 0; ++k) at = text::previous_char_start(text, at);
  return at;
}

std::size_t forward_chars(std::string_view text, std::size_t at, std::size_t count) {
  for (std::size_t k = 0; k < count && at < text.size(); ++k) at += text::decode_at(text, at).size;
  return at;
}

// Names are whole runs of letters, digits and "_", so the walk goes run by
// run. A run that reaches the end of the text is a name only when nothing
// more can follow (`final`).
std::vector<Occurrence> find_names(std::string_view text, bool previous_is_word, bool final,
                                   std::size_t* open_run_begin) {
  std::vector<Occurrence> found;
  *open_run_begin = text.size();
  std::size_t i = 0;
  bool before_is_word = previous_is_word;
  while (i < text.size()) {
    if (!is_name_char(text, i)) {
      before_is_word = false;
      i += text::decode_at(text, i).size;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_name_char(text, end)) end += text::decode_at(text, end).size;
    const bool reaches_end = end == text.size();
    if (reaches_end && !final) {
      if (!before_is_word) *open_run_begin = i;
    } else if (!before_is_word && matches_name(text.substr(i, end - i))) {
      found.push_back({i, end});
    }
    before_is_word = true;
    i = end;
  }
  return found;
}

// The clean-up around one removal, with the rules in their listed order:
// a pair of backticks, a space before ".", ",", ")", a space after "(",
// a doubled space. The rules run again while they change something, within
// a few characters on each side. `rest` is where the text after the name
// continues.
void tidy_junction(std::string& out, std::string_view text, std::size_t& rest, std::size_t limit) {
  auto next = [&]() -> char { return rest < limit ? text[rest] : '\0'; };
  auto last = [&]() -> char { return out.empty() ? '\0' : out.back(); };
  int popped = 0;
  int skipped = 0;
  for (bool changed = true; changed;) {
    changed = false;
    if (popped < MAX_TIDY_STEPS && skipped < MAX_TIDY_STEPS && last() == '`' && next() == '`') {
      out.pop_back();
      ++rest;
      ++popped;
      ++skipped;
      changed = true;
    }
    if (popped < MAX_TIDY_STEPS && last() == ' ' &&
        (next() == '.' || next() == ',' || next() == ')')) {
      out.pop_back();
      ++popped;
      changed = true;
    }
    if (skipped < MAX_TIDY_STEPS && last() == '(' && next() == ' ') {
      ++rest;
      ++skipped;
      changed = true;
    }
    if (skipped < MAX_TIDY_STEPS && last() == ' ' && next() == ' ') {
      ++rest;
      ++skipped;
      changed = true;
    }
  }
}

}  // namespace

std::string ToolNameScrubber::scrub(std::string_view text, bool final) {
  std::size_t open_run = text.size();
  const std::vector<Occurrence> names = find_names(text, previous_is_word_, final, &open_run);

  std::size_t cut = text.size();
  if (!final) {
    if (eager_) {
      // A character cut at the end is judged once it is whole.
      cut = tidy_context_start(text, text.size() - text::incomplete_utf8_tail(text));
      if (open_run < text.size() && may_grow_into_name(text.substr(open_run)))
        cut = std::min(cut, tidy_context_start(text, open_run));
    } else {
      // Hold the last few characters (a name that follows may need them)
      // and a trailing run that may still grow into a name.
      cut = back_chars(text, text.size(), CONTEXT_CHARS);
      if (open_run < text.size() && text.size() - open_run <= LONGEST_NAME)
        cut = std::min(cut, back_chars(text, open_run, CONTEXT_CHARS));
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      const std::size_t after = forward_chars(text, it->end, CONTEXT_CHARS);
      // Eagerly, a name near the end waits until tidying has seen what follows it.
      const bool seen_after = !eager_ || text::char_count(text.substr(it->end, after - it->end)) == CONTEXT_CHARS;
      if (seen_after && cut >= after) break;
      const std::size_t guard = back_chars(text, it->begin, CONTEXT_CHARS);
      if (cut > guard) cut = guard;
    }
  }

  // The held tail goes first: tidying after the next names may pop it.
  std::string out = std::move(tail_);
  tail_.clear();
  std::size_t untouched = out.size();  // how much of that tail no tidying reached
  out.reserve(out.size() + cut);
  std::size_t pos = 0;
  for (const Occurrence& name : names) {
    if (name.begin >= cut) break;
    if (name.begin < pos) continue;  // its first characters went in tidying
    out.append(text.substr(pos, name.begin - pos));
    pos = name.end;
    tidy_junction(out, text, pos, cut);
    untouched = std::min(untouched, out.size());
  }
  if (pos < cut) out.append(text.substr(pos, cut - pos));
  if (cut > 0) previous_is_word_ = is_name_char(text, text::previous_char_start(text, cut));
  held_.assign(text.substr(cut));
  if (final || eager_) return out;

  // Tidying after a later name looks at the end of the output and pops
  // backticks and spaces off it, and a chain of names reaches back past
  // earlier removals, so the characters tidying looks at that end the
  // output wait as the held tail. A tail past the bound is released in
  // part: no answer chains that many names.
  std::size_t keep = out.size();
  while (keep > untouched && is_tidy_context(out[keep - 1])) --keep;
  if (keep == untouched) keep = 0;  // the untouched tail is tidying context throughout
  if (out.size() - keep > MAX_HELD_TAIL) keep = out.size() - MAX_HELD_TAIL / 2;
  if (keep == 0) {
    tail_ = std::move(out);
    return {};
  }
  tail_.assign(out, keep);
  out.resize(keep);
  return out;
}

std::string ToolNameScrubber::push(std::string_view text) {
  std::string all = held_ + std::string(text);
  return scrub(all, false);
}

std::string ToolNameScrubber::finish() {
  std::string all = std::move(held_);
  std::string out = scrub(all, true);
  held_.clear();
  tail_.clear();
  previous_is_word_ = false;
  return out;
}

std::string scrub_tool_names(std::string_view text) {
  ToolNameScrubber scrubber;
  std::string out = scrubber.push(text);
  out += scrubber.finish();
  return out;
}

}  // namespace lumra::chat
