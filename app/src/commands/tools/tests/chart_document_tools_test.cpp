// Chart and diagram documents: the stored one-line HTML, the chart
// configuration from typed-in data or a table, the diagram marker.
#include "content/html_to_lines.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// The configuration JSON back out of a stored chart document.
json chart_config(const std::string& content) {
  const std::string marker = "data-chart-config=\"";
  // The caller must pass a stored chart document; the marker is taken to be there.
  const auto start = content.find(marker) + marker.size();
  // The first plain quote ends the attribute, because quotes inside the JSON are stored as &quot;.
  const std::string escaped = content.substr(start, content.find('"', start) - start);
  std::string plain;
  for (std::size_t pos = 0; pos < escaped.size();) {
    // When a reference is decoded, the call has added the character to plain and moved pos past
    // it, so the loop must not advance again. An ampersand that starts no reference is copied like
    // any other character.
    if (escaped[pos] == '&' && content::decode_char_reference(escaped, pos, plain)) continue;
    plain.push_back(escaped[pos++]);
  }
  return json::parse(plain);
}

// The marker is plain text joined with bars, and nothing in it is escaped or trimmed: the bar in
// the title, the leading spaces and the final newline all come through. Without a title it says
// "Diagram", without a type "flowchart", and missing content is an error.
TEST_F(ToolTest, GenerateDiagramAnswersTheMarkerUnchanged) {
  EXPECT_EQ(run("generate_diagram", R"({"title":"A|B","content":"  graph TD\n  A-->B\n"})"),
            "DIAGRAM_START|A|B|flowchart||  graph TD\n  A-->B\n|DIAGRAM_END");
  EXPECT_EQ(run("generate_diagram", R"({"content":"x","diagram_type":"gantt"})"), "DIAGRAM_START|Diagram|gantt||x|DIAGRAM_END");
  EXPECT_EQ(run("generate_diagram"), "Error: no Mermaid content provided for diagram 'Diagram'");
}

// The id differs from run to run, so the expected sentence is built with the id found in the
// result. The spaces around the content must survive, as must the order of the escaped characters.
TEST_F(ToolTest, CreateDiagramDocumentStoresEscapedMermaid) {
  const std::string result = run("create_diagram_document", R"({"title":"Flow <1>","content":" A-->B & \"C\" "})");
  EXPECT_EQ(result, "Diagram document 'Flow <1>' created (id: " + id_in(result) + "). Openable on the Diagrams page.");
  auto d = store::doc_get(store(), id_in(result)).value();
  EXPECT_EQ(d.doc_type, "diagram");
  // The title field keeps the text as typed; only the heading inside the content is escaped.
  EXPECT_EQ(d.title, "Flow <1>");
  EXPECT_EQ(d.content, "<h1>Flow &lt;1&gt;</h1><pre><code class=\"language-mermaid\"> A--&gt;B &amp; &quot;C&quot; </code></pre>");
}

// Labels and values are paired up to the shorter list: three labels and two values give 2 data
// points, and C is dropped. The type is lower-cased, "1" becomes the number 1.0 while "x" stays a
// text, and " Month " is trimmed. The blank y_label leaves no yLabel member at all.
TEST_F(ToolTest, ChartDocumentFromTypedInData) {
  const std::string result =
      run("create_chart_document", R"({"title":"Sales","chart_type":"Bar","labels":"A, B, C","values":"1, x","x_label":" Month ","y_label":" "})");
  EXPECT_EQ(result, "Chart document 'Sales' created (id: " + id_in(result) + "): bar chart, 2 data points, with manual data.");
  auto d = store::doc_get(store(), id_in(result)).value();
  EXPECT_EQ(d.doc_type, "chart");
  const std::string config = R"({"data":[{"name":"A","value":1.0},{"name":"B","value":"x"}],"title":"Sales","type":"bar",)"
                             R"("xKey":"name","xLabel":"Month","yKey":"value"})";
  EXPECT_EQ(chart_config(d.content).dump(), config);
  // Compares the stored text itself as well, since chart_config undoes the escaping and would not
  // show a change in how it is written.
  EXPECT_EQ(d.content, "<h1>Sales</h1><div data-type=\"chart-block\" data-chart-config=\"" +
                           std::string(R"({&quot;data&quot;:[{&quot;name&quot;:&quot;A&quot;,&quot;value&quot;:1.0},)") +
                           R"({&quot;name&quot;:&quot;B&quot;,&quot;value&quot;:&quot;x&quot;}],&quot;title&quot;:&quot;Sales&quot;,)" +
                           R"(&quot;type&quot;:&quot;bar&quot;,&quot;xKey&quot;:&quot;name&quot;,&quot;xLabel&quot;:&quot;Month&quot;,)" +
                           R"(&quot;yKey&quot;:&quot;value&quot;}"></div>)");
  // Not-finite numbers are null; the five kinds pass, others become bar.
  const std::string odd = run("create_chart_document", R"({"chart_type":"scatter","labels":"a,b,c","values":"inf,nan,-2.5e1"})");
  // JSON has no form for infinity or nan, so these points keep their names and lose their values;
  // -2.5e1 is read as -25.0.
  EXPECT_EQ(chart_config(content_of(id_in(odd)))["data"],
            json::parse(R"([{"name":"a","value":null},{"name":"b","value":null},{"name":"c","value":-25.0}])"));
  EXPECT_EQ(chart_config(content_of(id_in(odd)))["type"], "scatter");
  EXPECT_TRUE(run("create_chart_document", R"({"chart_type":"donut","labels":"a","values":"1"})").find(": bar chart, 1 data points") !=
              std::string::npos);
  // Only blanks stand around the comma, so no label is left and there is no point to draw. The
  // error names both ways of giving data.
  EXPECT_EQ(run("create_chart_document", R"({"labels":" , ","values":"1"})"),
            "Error: provide labels and values (comma-separated), or spreadsheet_id to pull data from a table");
}

// Model text is escaped in the heading and inside the JSON attribute.
TEST_F(ToolTest, ChartDocumentTitleNeverBecomesMarkup) {
  // The input has tags, an ampersand and quotes in the title and a "<" in a label, so both the
  // heading and the attribute are put to the test.
  const std::string result = run("create_chart_document", R"({"title":"<b>R&D</b> \"Q1\"","labels":"x<y","values":"1"})");
  const std::string content = content_of(id_in(result));
  EXPECT_TRUE(content.starts_with("<h1>&lt;b&gt;R&amp;D&lt;/b&gt; &quot;Q1&quot;</h1><div ")) << content;
  // Searches the whole content, so the copy of the title inside the attribute is covered as well
  // as the heading.
  EXPECT_EQ(content.find("<b>"), std::string::npos);
  const json config = chart_config(content);
  // Decoding gives back the exact input, which shows that escaping loses nothing.
  EXPECT_EQ(config["title"], "<b>R&D</b> \"Q1\"");
  EXPECT_EQ(config["data"][0]["name"], "x<y");
}

// Puts workbooks straight into the store, so that a test can set members such as computed which
// typed-in data would not give. config_for then runs the tool and returns the decoded
// configuration.
class ChartTableTest : public ToolTest {
 protected:
  std::string sheet(const json& cells, const std::string& title = "Table") {
    json data = {{"sheets", {{{"cells", cells}, {"id", "s"}}}}, {"activeSheetId", "s"}};
    return store::spreadsheet_create(store(), title, data, std::nullopt).value().id;
  }
  json config_for(const json& args) {
    const std::string result = run("create_chart_document", args);
    // An EXPECT, because the fatal ASSERT macros can only be used in functions that return void.
    EXPECT_FALSE(result.starts_with("Error")) << result;
    return chart_config(content_of(id_in(result)));
  }
};

TEST_F(ChartTableTest, HeadersChooseTheAxes) {
  // By default X is the first header and Y the next column that holds numbers. B3 has both a
  // formula and a computed value, and the chart must take the computed 12.5.
  const std::string id = sheet({{"A1", {{"raw", "Month"}}}, {"B1", {{"raw", "Sales"}}}, {"A2", {{"raw", "Jan"}}},
                                {"B2", {{"raw", "10"}}}, {"A3", {{"raw", "Feb"}}}, {"B3", {{"computed", 12.5}, {"raw", "=B2+2.5"}}}});
  // For a table the axis labels come from the headers, so the x_label given here must not show up
  // in the configuration.
  const std::string result = run("create_chart_document", json{{"spreadsheet_id", id}, {"title", "T"}, {"x_label", "ignored"}});
  EXPECT_EQ(result, "Chart document 'T' created (id: " + id_in(result) + "): bar chart, 2 data points, pulled from table 'Table'.");
  EXPECT_EQ(chart_config(content_of(id_in(result))).dump(),
            R"({"data":[{"Month":"Jan","Sales":10.0},{"Month":"Feb","Sales":12.5}],"title":"T","type":"bar",)"
            R"("xKey":"Month","xLabel":"Month","yKey":"Sales","yLabel":"Sales"})");
  // Named columns win when they exist; a Y equal to X does not count.
  json swapped = config_for({{"spreadsheet_id", id}, {"x_column", "Sales"}, {"y_column", "Month"}});
  EXPECT_EQ(swapped["xKey"], "Sales");
  EXPECT_EQ(swapped["yKey"], "Month");
  json same = config_for({{"spreadsheet_id", id}, {"x_column", "Month"}, {"y_column", "Month"}});
  EXPECT_EQ(same["yKey"], "Sales");
  // A column name that is not in the table is no error; X goes back to the first header.
  json unknown = config_for({{"spreadsheet_id", id}, {"x_column", "Nope"}});
  EXPECT_EQ(unknown["xKey"], "Month");
}

TEST_F(ChartTableTest, YFallsBackToTheSecondHeaderWithoutNumbers) {
  const std::string id = sheet({{"A1", {{"raw", "Name"}}}, {"B1", {{"raw", "City"}}}, {"C1", {{"raw", "Age"}}},
                                {"A2", {{"raw", "Ann"}}}, {"B2", {{"raw", "Oslo"}}}, {"C2", {{"raw", "31"}}}});
  // X is Name, and the first other column, City, holds no numbers. The search stops there and does
  // not go on to Age, although Age does hold one: Y becomes the second header, which is City.
  json config = config_for({{"spreadsheet_id", id}});
  EXPECT_EQ(config["xKey"], "Name");
  EXPECT_EQ(config["yKey"], "City");
  json from_age = config_for({{"spreadsheet_id", id}, {"x_column", "Age"}});
  // The first other column (Name) holds no numbers: the second header.
  EXPECT_EQ(from_age["yKey"], "City");
}

// With no other column to choose, Y is the same as X, and the label of the Y axis is left out
// instead of repeating the one of X.
TEST_F(ChartTableTest, ASingleColumnIsBothAxesWithoutYLabel) {
  const std::string id = sheet({{"A1", {{"raw", "Score"}}}, {"A2", {{"raw", "4"}}}});
  json config = config_for({{"spreadsheet_id", id}});
  EXPECT_EQ(config["xKey"], "Score");
  EXPECT_EQ(config["yKey"], "Score");
  EXPECT_EQ(config["xLabel"], "Score");
  EXPECT_FALSE(config.contains("yLabel"));
}

TEST_F(ChartTableTest, TablesThatCannotChart) {
  EXPECT_EQ(run("create_chart_document", R"({"spreadsheet_id":"ghost"})"),
            "Error: spreadsheet not found — Query spreadsheet by id");
  // A header row alone gives no points, so this is an error that names the table by its title,
  // while the unknown id above fails in the lookup.
  const std::string header_only = sheet({{"A1", {{"raw", "H"}}}}, "Lonely");
  EXPECT_EQ(run("create_chart_document", json{{"spreadsheet_id", header_only}}),
            "Error: spreadsheet 'Lonely' has no sheet with a header row and data");
}

}  // namespace
}  // namespace lumra::tools::testing
