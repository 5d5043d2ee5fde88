/*
 * Checks the editor's JSON documents: how they are recognised, and how whole documents and single
 * nodes are rendered to HTML. Small builders assemble the nodes; doc also serialises them, because
 * recognition and document rendering are given a string, while render_lexical_node is given the
 * json value itself. The last test covers extreme nesting and wrongly typed fields, where the main
 * requirement is that nothing throws.
 */
#include "content/lexical.h"

#include <gtest/gtest.h>

#include <random>

namespace lumra::content {
namespace {

using nlohmann::json;

// format is a set of bits, so styles combine by adding their values.
json text(const std::string& t, int format = 0) {
  return {{"type", "text"}, {"text", t}, {"format", format}};
}
json node(const std::string& type, json children) {
  return {{"type", type}, {"children", std::move(children)}};
}
// Braced children are always the array of them: GCC and Clang read a braced
// list of one json as a json differently (an array of it, or a copy of it).
json node(const std::string& type, std::initializer_list<json> children) {
  // Made an array before the loop, so that a list without items stays an empty array and not null.
  json list = json::array();
  for (const json& child : children) list.push_back(child);
  return node(type, std::move(list));
}
// Spelling out json::array picks the json overload and keeps the single text node inside an array.
json para(const std::string& t) { return node("paragraph", json::array({text(t)})); }
std::string doc(json children) { return json{{"root", node("root", std::move(children))}}.dump(); }

TEST(IsLexicalJson, RecognisesOnlyEditorDocuments) {
  EXPECT_TRUE(is_lexical_json(doc(json::array())));
  EXPECT_TRUE(is_lexical_json("  \n" + doc(json::array())));
  // The rejected inputs differ in kind: JSON that is no object, text that does not parse, a root
  // of another type, a root that is a string, and HTML.
  EXPECT_FALSE(is_lexical_json("[1]"));
  EXPECT_FALSE(is_lexical_json("{"));
  EXPECT_FALSE(is_lexical_json(R"({"root":{"type":"page"}})"));
  EXPECT_FALSE(is_lexical_json(R"({"root":"root"})"));
  EXPECT_FALSE(is_lexical_json("<p>x</p>"));
}

TEST(LexicalJsonToHtml, PagesAreSeparatedByBreaks) {
  // The break stands between the pages, neither before the first nor after the last.
  EXPECT_EQ(lexical_json_to_html(doc({node("page", {para("A")}), node("page", {para("B")})})),
            "<p>A</p>\n\n<hr data-lumra-page-break>\n\n<p>B</p>");
  // Blocks ahead of a page node join that page: A and B come out together, and the one break falls
  // between the page and the loose C.
  EXPECT_EQ(lexical_json_to_html(doc({para("A"), node("page", {para("B")}), para("C")})),
            "<p>A</p><p>B</p>\n\n<hr data-lumra-page-break>\n\n<p>C</p>");
  EXPECT_EQ(lexical_json_to_html(doc({para("A"), para("B")})), "<p>A</p><p>B</p>");
}

TEST(LexicalJsonToHtml, BadInputRendersEmpty) {
  // Reading fails at a different point each time: empty text, text that is no JSON, no object, a
  // root that is no object, children missing, and children that are an object.
  for (const char* input : {"", "not json", "[]", R"({"root":1})", R"({"root":{"type":"root"}})",
                            R"({"root":{"type":"root","children":{}}})"}) {
    EXPECT_EQ(lexical_json_to_html(input), "") << input;
  }
}

struct NodeCase {
  const char* name;
  json node;
  const char* html;
};

TEST(RenderLexicalNode, EachNodeType) {
  // Formats are read by bit: 3 is 1 + 2, bold and italic, and 31 sets five bits, which shows the
  // nesting order from u outermost to code innermost. 64 lies outside those bits and is ignored.
  // -1 and 1.5 count as no format at all, although -1 has all its bits set.
  const std::vector<NodeCase> cases = {
      {"list item drops its paragraph", node("list", {node("listitem", {para("text")})}), "<ul><li>text</li></ul>"},
      {"numbered list", json{{"type", "list"}, {"listType", "number"}, {"children", {node("listitem", {text("a")})}}},
       "<ol><li>a</li></ol>"},
      {"bold italic", text("a<b", 3), "<strong><em>a&lt;b</em></strong>"},
      {"strike underline", text("x", 12), "<u><s>x</s></u>"},
      {"code inside all", text("x", 31), "<u><s><strong><em><code>x</code></em></strong></s></u>"},
      {"unknown bits ignored", text("x", 64), "x"},
      {"negative format", text("x", -1), "x"},
      {"fraction format", json{{"type", "text"}, {"text", "x"}, {"format", 1.5}}, "x"},
      {"heading default tag", node("heading", {text("T")}), "<h2>T</h2>"},
      {"heading tag as written", json{{"type", "heading"}, {"tag", "h1"}, {"children", {para("T")}}}, "<h1>T</h1>"},
      {"link without url", node("link", {text("go")}), "<a href=\"#\">go</a>"},
      {"link escapes address", json{{"type", "link"}, {"url", "a\"b&c"}, {"children", {text("go")}}},
       "<a href=\"a&quot;b&amp;c\">go</a>"},
      {"code block", json{{"type", "code-block"}, {"payload", {{"code", "a<b"}, {"language", "c\"pp"}}}},
       "<pre><code class=\"language-c&quot;pp\">a&lt;b</code></pre>"},
      {"code block defaults", json{{"type", "code-block"}}, "<pre><code class=\"language-plaintext\"></code></pre>"},
      {"quote keeps paragraphs", node("quote", {para("q")}), "<blockquote><p>q</p></blockquote>"},
      {"divider", json{{"type", "divider"}}, "<hr>"},
      {"line break adds nothing", json{{"type", "linebreak"}}, ""},
      {"tab keeps its text", json{{"type", "tab"}, {"text", "\t"}}, "\t"},
      {"non-text type", json{{"type", 5}, {"text", "<x>"}}, "&lt;x&gt;"},
      {"no type", json{{"text", "x"}}, ""},
      {"not an object", json::array({1}), ""},
  };
  for (const NodeCase& c : cases) {
    // New for each case, so that nothing from an earlier node can reach the comparison.
    std::string out;
    render_lexical_node(c.node, out, false);
    EXPECT_EQ(out, c.html) << c.name;
  }
}

TEST(LexicalJsonToHtml, HostileInputNeverThrowsOrOverflows) {
  // Deep nesting is cut off rather than recursed into without bound.
  std::string deep = para("bottom").dump();
  // Each round wraps the text so far in one more quote, from the inside out. The nesting is built
  // as text, so the test itself never holds a json value 20000 levels deep.
  for (int i = 0; i < 20000; ++i) deep = R"({"type":"quote","children":[)" + std::move(deep) + "]}";
  const std::string deep_doc = R"({"root":{"type":"root","children":[)" + deep + "]}}";
  std::string html;
  EXPECT_NO_THROW(html = lexical_json_to_html(deep_doc));
  // Only the start is compared: the outer quotes must still be rendered, while the depth of the
  // cut is left open.
  EXPECT_TRUE(html.starts_with("<blockquote><blockquote>"));

  // The standard fixes the output of mt19937 for a given seed. Plain modulo keeps the picks
  // repeatable too, whereas the results of the standard distributions differ between libraries.
  std::mt19937 rng(7);
  const std::vector<json> parts = {json(nullptr), json(1), json("s"), json::array(), json::object(),
                                   json{{"type", "paragraph"}}, json{{"type", "text"}, {"format", "x"}},
                                   json{{"type", "heading"}, {"tag", 3}}, json{{"children", 1}}};
  for (int round = 0; round < 200; ++round) {
    json children = json::array();
    for (int i = 0; i < 6; ++i) {
      json n = parts[rng() % parts.size()];
      // Setting a key on a number, string or array would throw from the test itself, and null
      // would turn into an object, so only objects are given a child.
      if (n.is_object() && rng() % 2) n["children"] = json::array({parts[rng() % parts.size()]});
      children.push_back(n);
    }
    EXPECT_NO_THROW((void)lexical_json_to_html(doc(children)));
  }
}

}  // namespace
}  // namespace lumra::content
