/*
 * Pairs fences left to right by plain byte search, wherever in a line they stand.
 */
#include "commands/chat/fenced_code.h"

#include "common/text.h"

namespace lumra::chat {

std::vector<CodeSpan> fenced_code_spans(std::string_view text) {
  std::vector<CodeSpan> spans;
  std::size_t pos = 0;
  while (auto open = text::find_bytes(text, CODE_FENCE, pos)) {
    // Starting past the opening fence keeps it from closing itself: six backticks alone give one
    // closed block, 0 to 6.
    const auto close = text::find_bytes(text, CODE_FENCE, *open + CODE_FENCE.size());
    if (!close) {
      spans.push_back({*open, text.size(), false});
      break;
    }
    spans.push_back({*open, *close + CODE_FENCE.size(), true});
    pos = *close + CODE_FENCE.size();
  }
  return spans;
}

}  // namespace lumra::chat
