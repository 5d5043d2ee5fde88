#pragma once
// Fenced code in a model's answer, read the way the chat's Markdown reads
// it: every "```" opens or closes a block in turn, and a block still open
// at the end runs to the end (a streaming answer stops inside one).
#include <cstddef>
#include <string_view>
#include <vector>

namespace lumra::chat {

inline constexpr std::string_view CODE_FENCE = "```";

struct CodeSpan {
  std::size_t begin = 0;  // the opening "```"
  std::size_t end = 0;    // just after the closing "```", or the text's end
  bool closed = true;
};

// The fenced blocks of `text`, left to right, fences included.
std::vector<CodeSpan> fenced_code_spans(std::string_view text);

}  // namespace lumra::chat
