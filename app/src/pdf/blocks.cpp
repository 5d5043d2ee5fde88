/*
 * Reads the content once from start to end and turns each line into blocks whose kind alone
 * decides their style later, so the layout code needs no knowledge of the markup. Spacing is
 * stored as separate break blocks.
 */
#include "pdf/blocks.h"

#include "common/text.h"

namespace lumra::pdf {

std::vector<Block> pdf_blocks(std::string_view title, std::string_view content) {
  std::vector<Block> blocks;
  blocks.push_back({BlockKind::kTitle, std::string(title), 0});
  blocks.push_back({BlockKind::kBreak, "", 1.5});
  std::size_t start = 0;
  // The comparison is <= so that an empty last line still counts: "a\n" gives the paragraph "a"
  // and then a 0.5 break, and empty content gives a single 0.5 break.
  while (start <= content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view raw = content.substr(start, end - start);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string_view line = text::trim(raw);
    if (line.empty()) {
      blocks.push_back({BlockKind::kBreak, "", 0.5});
    } else if (line.starts_with("# ")) {
      blocks.push_back({BlockKind::kHeading1, std::string(line.substr(2)), 0});
      blocks.push_back({BlockKind::kBreak, "", 0.5});
    } else if (line.starts_with("## ")) {
      blocks.push_back({BlockKind::kHeading2, std::string(line.substr(3)), 0});
      blocks.push_back({BlockKind::kBreak, "", 0.3});
    } else if (line.starts_with("### ")) {
      blocks.push_back({BlockKind::kHeading3, std::string(line.substr(4)), 0});
    } else if (line.starts_with("- ") || line.starts_with("* ")) {
      // The bullet is part of the text, so the wrapped lines of a long item start at the left
      // margin.
      blocks.push_back({BlockKind::kParagraph, "  \u2022 " + std::string(line.substr(2)), 0});
    } else {
      blocks.push_back({BlockKind::kParagraph, std::string(line), 0});
    }
    if (end == content.size()) break;
    start = end + 1;
  }
  return blocks;
}

}  // namespace lumra::pdf
