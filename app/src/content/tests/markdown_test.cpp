#include "content/markdown.h"

#include <gtest/gtest.h>

namespace lumra::content {
namespace {

TEST(NormalizeDocContent, FormatDecidesBeforeSniffing) {
  // An explicit Markdown format converts even text holding HTML markers.
  EXPECT_EQ(normalize_doc_content("# T\n\n<p>x</p>", "Markdown"), "<h1>T</h1>\n<p>x</p>\n");
  EXPECT_EQ(normalize_doc_content("# Title", "document"), "<h1>Title</h1>\n");
  EXPECT_EQ(normalize_doc_content("  <h1>Title</h1>  ", "document"), "  <h1>Title</h1>  ");
  EXPECT_EQ(normalize_doc_content("   ", "md"), "");
  EXPECT_EQ(normalize_doc_content("", "document"), "");
  // Sniffing is case-sensitive: "<P>" alone is not taken for HTML.
  EXPECT_EQ(normalize_doc_content("<P>x", "text"), "<P>x\n");
}

TEST(MarkdownToHtml, TablesAndStrikethroughOnly) {
  const std::string table = markdown_to_html("| a | b |\n|---|---|\n| 1 | 2 |");
  EXPECT_NE(table.find("<table>"), std::string::npos) << table;
  EXPECT_NE(table.find("<th>a</th>"), std::string::npos) << table;
  EXPECT_NE(table.find("<td>2</td>"), std::string::npos) << table;
  EXPECT_EQ(markdown_to_html("~~gone~~ kept"), "<p><del>gone</del> kept</p>\n");
  // Autolinks of bare addresses and task lists are other extensions: off.
  EXPECT_EQ(markdown_to_html("see www.example.com"), "<p>see www.example.com</p>\n");
  EXPECT_EQ(markdown_to_html("- [ ] task"), "<ul>\n<li>[ ] task</li>\n</ul>\n");
}

TEST(MarkdownToHtml, InlineHtmlPassesThroughAndTextIsEscaped) {
  EXPECT_EQ(markdown_to_html("a <span class=\"x\">b</span>"), "<p>a <span class=\"x\">b</span></p>\n");
  EXPECT_EQ(markdown_to_html("1 < 2 & 3"), "<p>1 &lt; 2 &amp; 3</p>\n");
  EXPECT_EQ(markdown_to_html("---"), "<hr />\n");
}

}  // namespace
}  // namespace lumra::content
