/*
 * Feeds small texts to pdf_blocks and compares the blocks it returns, as a whole list for one
 * mixed document and then line by line for the edge cases. The two small builders keep the
 * expected values short.
 */
#include "pdf/blocks.h"

#include <gtest/gtest.h>

namespace lumra::pdf {
namespace {

using K = BlockKind;

Block text(K kind, const char* t) { return {kind, t, 0}; }
Block gap(double lines) { return {K::kBreak, "", lines}; }

TEST(PdfBlocks, HeadingsBulletsAndBreaks) {
  const auto blocks = pdf_blocks("T", "# A\n## B\n### C\n- d\n* e\n#### f\n");
  const std::vector<Block> expected = {
      text(K::kTitle, "T"), gap(1.5),
      text(K::kHeading1, "A"), gap(0.5),
      text(K::kHeading2, "B"), gap(0.3),
      text(K::kHeading3, "C"),
      text(K::kParagraph, "  \u2022 d"),
      text(K::kParagraph, "  \u2022 e"),
      text(K::kParagraph, "#### f"),
      gap(0.5),  // the empty line after the last line feed
  };
  EXPECT_EQ(blocks, expected);
}

TEST(PdfBlocks, LineRules) {
  struct Case {
    const char* line;
    Block block;
  };
  // Most of these lines miss being a heading or bullet by a detail. "#    " is trimmed to "#"
  // first, so no space is left after the mark and it stays a paragraph.
  const std::vector<Case> cases = {
      {"#", text(K::kParagraph, "#")},
      {"#Title", text(K::kParagraph, "#Title")},
      {"#    ", text(K::kParagraph, "#")},
      {"   # Spaced  \r", text(K::kHeading1, "Spaced")},
      {"#  Two", text(K::kHeading1, " Two")},  // heading text is not trimmed again
      {"-dash", text(K::kParagraph, "-dash")},
      {"1. one", text(K::kParagraph, "1. one")},
      {"**bold** <b>x</b>", text(K::kParagraph, "**bold** <b>x</b>")},
      {"\u3000", gap(0.5)},
  };
  for (const Case& c : cases) {
    const auto blocks = pdf_blocks("T", c.line);
    ASSERT_GE(blocks.size(), 3u) << c.line;
    // Blocks 0 and 1 are the title and its 1.5-line gap, so the line under test starts at index 2.
    EXPECT_EQ(blocks[2], c.block) << c.line;
  }
  // Title, gap, "a" and "b" make four: the carriage return adds no block.
  EXPECT_EQ(pdf_blocks("T", "a\r\nb").size(), 4u);
  EXPECT_EQ(pdf_blocks("T", "").back(), gap(0.5));
}

}  // namespace
}  // namespace lumra::pdf
