/*
 * Checks the reduction of HTML to plain lines, in which headings and list items get Markdown-like
 * markers, and the export text made from plain text, HTML or editor JSON. A table of inputs and
 * expected texts pins the exact spacing. The last test feeds 500 generated strings of broken
 * markup and checks only properties that must hold for each of them.
 */
#include "content/html_to_lines.h"

#include <gtest/gtest.h>

#include "content/lexical.h"

namespace lumra::content {
namespace {

struct LinesCase {
  const char* html;
  const char* lines;
};

TEST(HtmlToLines, BlocksBecomeLines) {
  const std::vector<LinesCase> cases = {
      {"<h1>Title</h1><p>Body <strong>bold</strong> text.</p>", "# Title\n\nBody bold text."},
      {"<h2>A</h2><h3>B</h3><h4>C</h4>", "## A\n\n### B\n\nC"},
      {"<ul><li>one</li><li><p>two</p></li></ul><p>after</p>", "- one\n- two\n\nafter"},
      {"<ol><li>x</li><li>y</li></ol>", "1. x\n2. y"},
      {"<p>a&amp;b &lt;c&gt; &quot;q&quot; &#39;s&#39; &#x263A; &nbsp;</p>", "a&b <c> \"q\" 's' ☺"},
      {"<p>unknown &bogus; and 5 < 6</p>", "unknown &bogus; and 5 < 6"},
      {"<p>line<br>next<br/>last</p>", "line\nnext\nlast"},
      {"<pre><code>int a;\n  int b;</code></pre>", "int a;\n  int b;"},
      {"<table><tr><th>h1</th><th>h2</th></tr><tr><td>1</td><td>2</td></tr></table>", "h1 | h2\n1 | 2"},
      {"<p>a</p>\n\n<hr data-lumra-page-break>\n\n<p>b</p>", "a\n\nb"},
      {"<style>p{color:red}</style><script>alert(1)</script><!-- chart:start --><p>x</p>", "x"},
      {"<P CLASS=\"x\">Upper</P>", "Upper"},
      {"<p>  spaced \n   out  </p>", "spaced out"},
      {"plain text without tags", "plain text without tags"},
      {"<p>unclosed <b", "unclosed <b"},
  };
  // The markup goes into the message because the cases share one assertion, whose source line
  // alone would not tell which of them failed.
  for (const LinesCase& c : cases) EXPECT_EQ(html_to_lines(c.html), c.lines) << c.html;
}

TEST(DocumentTextForExport, ChoosesByContent) {
  // Markdown-like lines and plain text pass unchanged; the PDF writer
  // understands their headings and bullets itself.
  EXPECT_EQ(document_text_for_export("# A\n- b\nplain"), "# A\n- b\nplain");
  EXPECT_EQ(document_text_for_export("<h1>A</h1><ul><li>b</li></ul>"), "# A\n\n- b");
  // The editor text holds a literal "<", which must reach the lines as it stands and not be taken
  // for the start of a tag.
  const std::string editor =
      R"({"root":{"type":"root","children":[{"type":"heading","tag":"h2","children":[{"type":"text","text":"H"}]},)"
      R"({"type":"paragraph","children":[{"type":"text","text":"x<y","format":1}]}]}})";
  EXPECT_EQ(document_text_for_export(editor), "## H\n\nx<y");
}

}  // namespace
}  // namespace lumra::content

namespace lumra::content {
namespace {

TEST(HtmlToLines, RandomMarkupNeverBreaks) {
  // Unbalanced tags, unfinished comments, and entities with no digits, a zero, a surrogate or a
  // value above U+10FFFF, so that random joins reach the odd paths.
  const std::vector<std::string> pieces = {"<p>", "</p>", "<li>", "</ul>", "<ol>", "<h2>", "</h3>", "<br>", "&amp;",
                                           "&#x;", "&#99999999;", "&", "<", ">", "<!--", "-->", "<script>", "</td>",
                                           "<td>", "<pre>", "text ", "\n", "é", "<tr>", "</li>", "&#0;", "&#xD800;"};
  // A fixed seed and unsigned 32-bit arithmetic, which wraps by definition, give the same strings
  // on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 500; ++round) {
    std::string html;
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The low bits of such a generator have short periods (the lowest one just alternates), so
      // the index is taken from bit 8 upwards.
      html += pieces[(seed >> 8) % pieces.size()];
    }
    const std::string lines = html_to_lines(html);
    // No piece is an escaped angle bracket, so a tag in the result can only be markup that was
    // left in.
    ASSERT_EQ(lines.find("<p>"), std::string::npos) << html;
    ASSERT_EQ(lines.find("<li>"), std::string::npos) << html;
    ASSERT_FALSE(lines.starts_with("\n")) << html;
  }
}

}  // namespace
}  // namespace lumra::content
