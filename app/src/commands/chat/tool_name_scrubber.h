#pragma once
// Removes bare tool names ("find_files") from the visible stream and tidies
// the space or backticks left around each removal. It works on the stream
// as a whole: text that a later piece could still turn into a name, or
// whose tidying depends on what follows, is held back, so the result does
// not depend on where the stream was cut.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "commands/tools/tool_table.h"

namespace lumra::chat {

// The names removed: the tool table's scrubbed rows.
inline constexpr std::array SCRUBBED_TOOL_NAMES = tools::tool_names_with<&tools::ToolFacts::scrubbed>();

class ToolNameScrubber {
 public:
  // `eager`: hold back only what a later piece can still change (a word
  // that may grow into a name and the few characters tidying may touch),
  // for text shown while the model is still writing.
  explicit ToolNameScrubber(bool eager = false) : eager_(eager) {}

  // Takes the next visible text and returns what can be released now.
  std::string push(std::string_view text);
  // Releases everything held back; the scrubber starts afresh after it.
  std::string finish();

 private:
  std::string scrub(std::string_view text, bool final);

  std::string held_;  // text still to scrub
  // Output before `held_` that tidying after a later name may still pop
  // or look at (backticks, spaces, "("); released once something else
  // follows it.
  std::string tail_;
  bool previous_is_word_ = false;  // the character before `held_`
  bool eager_ = false;
};

// The whole text scrubbed in one go.
std::string scrub_tool_names(std::string_view text);

}  // namespace lumra::chat
