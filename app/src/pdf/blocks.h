#pragma once
// Plain lines of text read as the blocks of a generated PDF: a title,
// three heading levels ("# ", "## ", "### "), bullets ("- ", "* "),
// paragraphs and vertical breaks measured in body lines.
#include <string>
#include <string_view>
#include <vector>

namespace lumra::pdf {

enum class BlockKind { kTitle, kHeading1, kHeading2, kHeading3, kParagraph, kBreak };

struct Block {
  BlockKind kind;
  std::string text;   // empty for breaks
  double lines = 0;   // height of a break, in body lines
  bool operator==(const Block&) const = default;
};

// The title, a 1.5-line break, then one block (or two) per content line.
// No other markup is recognised: "#### x" and "1. x" print as written.
std::vector<Block> pdf_blocks(std::string_view title, std::string_view content);

}  // namespace lumra::pdf
