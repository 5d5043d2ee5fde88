/*
 * Boils a program's error output down to one short reason. Whole output first passes through
 * RecentLines, which bounds it; then each line loses its stamp, is tidied and is sorted as an
 * error or a plain line. Errors win, and the last plain lines are the fallback. The cut comes last
 * and counts characters, not bytes.
 */
#include "mlx/program_failure.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>

#include "common/text.h"

namespace lumra::mlx {
namespace {

// llama.cpp's servers stamp each line "0.00.032.001 E " (time, level).
struct Stamped {
  bool stamped = false;
  char level = 0;
  std::string_view rest;
};

Stamped read_stamp(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || space == 0 || line.size() < space + 3 || line[space + 2] != ' ') return {};
  const std::string_view stamp = line.substr(0, space);
  int dots = 0;
  for (char c : stamp) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return {};
  }
  const char level = line[space + 1];
  if (dots != 3 || level < 'A' || level > 'Z') return {};
  return {true, level, line.substr(space + 3)};
}

bool sounds_like_an_error(std::string_view line) {
  static constexpr std::array<std::string_view, 9> kWords = {
      "error", "fail", "invalid", "could not", "couldn't", "cannot", "unable", "no such", "not found"};
  // Parts of words match too, so "fail" also covers "failed" and "failure".
  return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view word) { return text::ascii_ifind(line, word).has_value(); });
}

// White space runs made one blank, and llama.cpp's short module tag
// ("srv    load_model: …") dropped: it names no cause.
std::string tidy(std::string_view line) {
  line = text::trim(line);
  size_t tag = 0;
  while (tag < line.size() && line[tag] >= 'a' && line[tag] <= 'z') ++tag;
  // The two blanks tell a tag from ordinary words: "srv    load_model: x" loses "srv", while "no
  // such file" stays whole.
  if (tag >= 2 && tag <= 5 && line.substr(tag).starts_with("  ")) line = text::trim(line.substr(tag));
  std::string out;
  bool blank = false;
  for (char c : line) {
    const bool space = c == ' ' || c == '\t';
    if (space && blank) continue;
    out += space ? ' ' : c;
    blank = space;
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += "; ";
    out += part;
    // Whatever follows would be cut by bounded_reason anyway.
    if (text::char_count(out) > kReasonChars) break;
  }
  return bounded_reason(out);
}

}  // namespace

std::string bounded_reason(std::string_view text) {
  text = text::trim(text);
  if (text::char_count(text) <= kReasonChars) return std::string(text);
  // Blanks at the cut are dropped so that the mark follows a word directly. It comes on top of the
  // limit, so a cut text can have 301 characters.
  return std::string(text::trim_end(text::first_chars(text, kReasonChars))) + "…";
}

std::string failure_reason(const std::vector<std::string>& lines) {
  std::vector<std::string> errors;
  std::vector<std::string> plain;
  for (const std::string& raw : lines) {
    const Stamped stamped = read_stamp(raw);
    const std::string line = tidy(stamped.stamped ? stamped.rest : std::string_view(raw));
    if (line.empty()) continue;
    plain.push_back(line);
    // For a stamped line only the level counts: an "I" line that mentions an error is not taken as
    // one.
    const bool error = stamped.stamped ? stamped.level == 'E' : sounds_like_an_error(line);
    // Compared after the stamp is gone, so a message repeated at different times is kept once, at
    // its first place.
    if (error && std::find(errors.begin(), errors.end(), line) == errors.end()) errors.push_back(line);
  }
  if (!errors.empty()) return joined(errors);
  if (plain.size() > 2) plain.erase(plain.begin(), plain.end() - 2);
  return joined(plain);
}

std::string failure_reason_of_output(std::string_view output) {
  RecentLines recent;
  size_t start = 0;
  // A last line without a newline is still read, and a newline at the very end adds no empty line.
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    recent.add(line);
    start = end + 1;
  }
  return failure_reason(recent.lines());
}

std::string exit_description(int wait_status) {
  // The exit status has a meaning only for a normal exit, so each macro is asked for only after
  // its own test.
  if (WIFSIGNALED(wait_status)) return "was stopped by signal " + std::to_string(WTERMSIG(wait_status));
  if (WIFEXITED(wait_status)) return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
  return "stopped";
}

void RecentLines::add(std::string_view line) {
  if (text::trim(line).empty()) return;
  if (lines_.size() == kLines) lines_.pop_front();
  // Moved back to a character boundary, so the byte limit does not split a multi-byte character.
  line = line.substr(0, text::char_boundary_at_or_before(line, std::min(line.size(), kLineBytes)));
  lines_.emplace_back(text::utf8_lossy(line));
}

}  // namespace lumra::mlx
