// The embed tools: the exact blocks, one hold for read and write, editor
// JSON rendered first, and model text that stays text.
#include "commands/tools/embed_blocks.h"
#include "content/lexical.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

TEST(EmbedBlocks, OrdinaryTextsComeOutAsAlwaysWritten) {
  // Labels are trimmed around the commas and quoted, while values go in as given, without quotes.
  EXPECT_EQ(chart_block("bar", "Sales", " Q1, Q2", "3,4"),
            "\n\n<!-- chart:start -->\n```chart\n{\n  \"type\": \"bar\",\n  \"title\": \"Sales\",\n"
            "  \"labels\": [\"Q1\", \"Q2\"],\n  \"values\": [3,4]\n}\n```\n<!-- chart:end -->\n");
  // Empty labels still give one empty label, but empty values give an empty list.
  EXPECT_EQ(chart_block("pie", "T", "", ""),
            "\n\n<!-- chart:start -->\n```chart\n{\n  \"type\": \"pie\",\n  \"title\": \"T\",\n"
            "  \"labels\": [\"\"],\n  \"values\": []\n}\n```\n<!-- chart:end -->\n");
  EXPECT_EQ(diagram_block("Flow", "graph TD\n  A --> B"),
            "\n\n<!-- diagram:start -->\n```mermaid\n%%{ title: Flow }%%\ngraph TD\n  A --> B\n```\n<!-- diagram:end -->\n");
  EXPECT_EQ(spreadsheet_block("s-1", "Budget"),
            "\n\n<!-- spreadsheet:start -->\n```spreadsheet\n{\"id\":\"s-1\",\"title\":\"Budget\"}\n```\n"
            "<!-- spreadsheet:end -->\n");
  EXPECT_EQ(presentation_block("p-1", "Deck"),
            "\n\n<div data-embed=\"presentation\" data-presentation-id=\"p-1\">\n  <h3>Presentation: Deck</h3>\n"
            "  <p>Open in Presentations to view.</p>\n</div>\n\n");
  // The count is the commas plus one, so empty text counts as 1, and the gap in 1,2,,3 counts as a
  // point: three commas, 4 points.
  EXPECT_EQ(chart_point_count(""), 1u);
  EXPECT_EQ(chart_point_count("1,2,,3"), 4u);
}

// Model text in a block is never markup, and quotes cannot end the JSON
// strings of the chart early.
TEST(EmbedBlocks, ModelTextStaysText) {
  // Two escapes are stacked in the chart's strings: less-than signs and ampersands become
  // entities, and quotes get a JSON backslash. Greater-than signs stay as they are.
  const std::string chart = chart_block("bar\"", "<script>alert(1)</script> & \"x\"", "a\"b, <i>", "1</pre><b>");
  EXPECT_EQ(chart.find("<script"), std::string::npos);
  EXPECT_EQ(chart.find("<i>"), std::string::npos);
  EXPECT_EQ(chart.find("</pre>"), std::string::npos);
  EXPECT_NE(chart.find(R"("title": "&lt;script>alert(1)&lt;/script> &amp; \"x\"",)"), std::string::npos) << chart;
  EXPECT_NE(chart.find(R"("labels": ["a\"b", "&lt;i>"],)"), std::string::npos) << chart;
  EXPECT_NE(chart.find(R"("type": "bar\"",)"), std::string::npos) << chart;
  // Values are not quoted, so no JSON string holds the odd text here; its less-than signs are
  // still turned into entities.
  EXPECT_NE(chart.find("\"values\": [1&lt;/pre>&lt;b>]"), std::string::npos) << chart;

  // The Mermaid arrow has to come through unchanged, so less-than signs and ampersands are escaped
  // but the greater-than sign is not.
  const std::string diagram = diagram_block("<img src=x>", "A --> B & <script>");
  EXPECT_EQ(diagram.find("<img"), std::string::npos);
  EXPECT_NE(diagram.find("A --> B &amp; &lt;script>"), std::string::npos) << diagram;
  const std::string sheet = spreadsheet_block("s", "</pre><script>");
  EXPECT_NE(sheet.find(R"({"id":"s","title":"&lt;/pre>&lt;script>"})"), std::string::npos) << sheet;
  // The card is real HTML and its id sits inside an attribute, so here quotes, apostrophes and
  // greater-than signs become entities too. A bare quote in the id would end the attribute and let
  // onclick start a new one.
  const std::string card = presentation_block("\" onclick=\"x", "<b>O'Neil</b>");
  EXPECT_NE(card.find(R"(data-presentation-id="&quot; onclick=&quot;x")"), std::string::npos) << card;
  EXPECT_NE(card.find("Presentation: &lt;b&gt;O&#39;Neil&lt;/b&gt;</h3>"), std::string::npos) << card;
}

TEST_F(ToolTest, EmbedChartAppendsItsBlockInOneHold) {
  auto d = doc("Quarterly", "<p>intro</p>");
  auto c = call("embed_chart", json{{"document_id", d.id}, {"labels", " Q1 , Q2"}, {"values", "3,4"}, {"title", "Sales"}});
  EXPECT_EQ(c.text, "Chart 'Sales' embedded in document 'Quarterly' (bar, 2 data points)");
  EXPECT_EQ(c.slot_tickets, 1u);
  // The block brings its own leading blank line, so it is joined straight onto the old text.
  EXPECT_EQ(content_of(d.id), "<p>intro</p>" + chart_block("bar", "Sales", " Q1 , Q2", "3,4"));
  // Title, type and data all fall back: Chart, bar, and 1 data point, because missing values count
  // as empty text.
  EXPECT_EQ(run("embed_chart", json{{"document_id", d.id}}), "Chart 'Chart' embedded in document 'Quarterly' (bar, 1 data points)");
  EXPECT_TRUE(take_events().empty());  // embeds tell no editor
  EXPECT_EQ(run("embed_chart", R"({"document_id":"nope"})"), "Error: document not found — Query returned no rows");
}

TEST_F(ToolTest, EmbedDiagramAndSpreadsheet) {
  auto d = doc("Design", "<p>x</p>");
  // diagram_type shows up in the answer but not in the stored block, which is built from title and
  // content alone.
  EXPECT_EQ(run("embed_diagram", json{{"document_id", d.id}, {"content", "graph LR; A-->B"}, {"diagram_type", "sequence"}}),
            "Diagram 'Diagram' embedded in document 'Design' (sequence)");
  EXPECT_TRUE(content_of(d.id).ends_with(diagram_block("Diagram", "graph LR; A-->B")));

  EXPECT_EQ(run("embed_spreadsheet", json{{"document_id", d.id}, {"spreadsheet_id", "ghost"}}), "Error: spreadsheet not found");
  auto sheet = store::spreadsheet_create(store(), "Budget", json::object(), std::nullopt).value();
  const std::string before = content_of(d.id);
  auto c = call("embed_spreadsheet", json{{"document_id", d.id}, {"spreadsheet_id", sheet.id}});
  EXPECT_EQ(c.text, "Spreadsheet 'Budget' embedded in document 'Design' (id: " + sheet.id + ")");
  // Looking up the spreadsheet, reading the document and writing it back all happen in one hold of
  // the slot.
  EXPECT_EQ(c.slot_tickets, 1u);
  EXPECT_EQ(content_of(d.id), before + spreadsheet_block(sheet.id, "Budget"));
  EXPECT_EQ(run("embed_spreadsheet", json{{"document_id", "nope"}, {"spreadsheet_id", sheet.id}}),
            "Error: document not found — Query returned no rows");
}

TEST_F(ToolTest, EmbedPresentationKeepsItsCardWhenThePresentationIsGone) {
  auto d = doc("Pitch", "<p>x</p>");
  // A presentation that does not exist is no error, unlike a missing spreadsheet: the card is
  // written with the given id and an empty title.
  EXPECT_EQ(run("embed_presentation", json{{"document_id", d.id}, {"presentation_id", "ghost"}}),
            "Presentation embedded in 'Pitch' (id: " + d.id + ")");
  // This tool puts two newlines before the card, on top of the two the block starts with.
  EXPECT_EQ(content_of(d.id), "<p>x</p>\n\n" + presentation_block("ghost", ""));
  auto p = store::presentation_create(store(), "Deck", json::object(), std::nullopt, std::nullopt).value();
  run("embed_presentation", json{{"document_id", d.id}, {"presentation_id", p.id}});
  EXPECT_TRUE(content_of(d.id).ends_with(presentation_block(p.id, "Deck")));
}

// Editor JSON is rendered to HTML before any block goes on, as appending
// does: the stored text is always one HTML document.
TEST_F(ToolTest, EmbedsIntoEditorJsonStoreHtml) {
  const std::string editor =
      R"({"root":{"type":"root","children":[{"type":"heading","tag":"h1","children":[{"type":"text","text":"Plan"}]}]}})";
  auto sheet = store::spreadsheet_create(store(), "S", json::object(), std::nullopt).value();
  // block is the exact text expected after the heading. Only the presentation row adds two
  // newlines by hand, to match how that tool joins its card.
  struct Case {
    const char* tool;
    json args;
    std::string block;
  };
  const Case cases[] = {
      {"embed_chart", {{"labels", "a"}, {"values", "1"}}, chart_block("bar", "Chart", "a", "1")},
      {"embed_diagram", {{"content", "graph TD"}}, diagram_block("Diagram", "graph TD")},
      {"embed_spreadsheet", {{"spreadsheet_id", sheet.id}}, spreadsheet_block(sheet.id, "S")},
      {"embed_presentation", {{"presentation_id", "p"}}, "\n\n" + presentation_block("p", "")},
  };
  for (const auto& c : cases) {
    // A new document for each tool, so every one of them meets editor JSON; a shared one would
    // already be HTML after the first embed.
    auto d = doc("Editor", editor);
    json args = c.args;
    args["document_id"] = d.id;
    EXPECT_FALSE(run(c.tool, args).starts_with("Error")) << c.tool;
    EXPECT_EQ(content_of(d.id), "<h1>Plan</h1>" + c.block) << c.tool;
    EXPECT_FALSE(content::is_lexical_json(content_of(d.id))) << c.tool;
  }
}

}  // namespace
}  // namespace lumra::tools::testing
