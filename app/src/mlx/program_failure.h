#pragma once
// Why a helper program (the model server, the relay, the speech
// recogniser) stopped or failed, in one short line the user can read: the
// error lines it wrote last, else its last lines, else how it ended.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::mlx {

// The longest reason text, in characters; longer ones end in "…".
inline constexpr std::size_t kReasonChars = 300;

// `text` trimmed and cut to kReasonChars characters.
std::string bounded_reason(std::string_view text);

// The error lines among `lines` (a program's error output, oldest first),
// each without llama.cpp's time stamp and level, distinct, joined by "; "
// and cut to kReasonChars. Without error lines, the last two lines; empty
// when there are none.
std::string failure_reason(const std::vector<std::string>& lines);

// `failure_reason` of a whole error output.
std::string failure_reason_of_output(std::string_view output);

// "exited with status 1", "was stopped by signal 9": a wait status as
// returned by waitpid.
std::string exit_description(int wait_status);

// The last lines a child wrote to its error output, bounded in count and
// length, kept for the failure reason after it stopped.
class RecentLines {
 public:
  static constexpr std::size_t kLines = 64;
  static constexpr std::size_t kLineBytes = 1024;

  void add(std::string_view line);
  std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }

 private:
  std::deque<std::string> lines_;
};

}  // namespace lumra::mlx
