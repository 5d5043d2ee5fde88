// Chart and diagram documents, and the diagram card the chat page draws.
#include <cmath>

#include "commands/tools/library_tools.h"
#include "commands/tools/tool_args.h"
#include "commands/tools/tool_store.h"
#include "common/text.h"
#include "content/decimal.h"
#include "content/first_table.h"
#include "content/html_text.h"
#include "documents/documents.h"
#include "spreadsheets/spreadsheets.h"

namespace lumra::tools {
namespace {

// The match is exact and case-sensitive; tool_create_chart_document turns any other type into
// "bar".
bool is_chart_type(std::string_view type) {
  for (std::string_view known : {"bar", "pie", "line", "area", "scatter"}) {
    if (type == known) return true;
  }
  return false;
}

// Pieces between commas, trimmed, empty ones dropped.
std::vector<std::string> comma_list(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // With <=, text that ends in a comma gets one last pass over an empty piece, which is dropped
  // before the loop breaks.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = text::trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// A number where the text is one (null when it is not finite), else the text.
Json point_value(const std::string& text) {
  auto number = content::parse_decimal(text);
  // "12" becomes the number 12, while "n/a" stays a string, so a series may mix both.
  if (!number) return text;
  if (!std::isfinite(*number)) return nullptr;
  return *number;
}

// One number anywhere in the column is enough; rows too short to reach the column are passed over.
bool has_number_at(const content::FirstTable& table, std::size_t column) {
  for (const auto& row : table.rows) {
    if (column < row.size() && content::parse_decimal(row[column])) return true;
  }
  return false;
}

// Returns headers.size() when the name is absent, which callers must test before indexing. Of
// equal headers the first wins.
std::size_t index_of(const std::vector<std::string>& headers, const std::string& name) {
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (headers[i] == name) return i;
  }
  return headers.size();
}

// Only config is stored in the document; points and source feed the success message.
struct ChartData {
  Json config;
  std::size_t points = 0;
  std::string source;
};

// Builds the chart from the comma-separated `labels` and `values` arguments, without reading the
// store.
Result<ChartData> typed_in_chart(const ToolArgs& a, const std::string& title, const std::string& type) {
  const auto labels = comma_list(a.text_or("labels", ""));
  const auto values = comma_list(a.text_or("values", ""));
  if (labels.empty() || values.empty()) {
    return fail("Error: provide labels and values (comma-separated), or spreadsheet_id to pull data from a table");
  }
  Json data = Json::array();
  // The shorter list sets the number of points: three labels with two values give two points.
  for (std::size_t i = 0; i < labels.size() && i < values.size(); ++i) {
    data.push_back({{"name", labels[i]}, {"value", point_value(values[i])}});
  }
  // xKey and yKey must name the fields written into each point above. `data` is copied into the
  // config rather than moved, because its size is still read for the next member.
  ChartData chart{{{"data", data}, {"title", title}, {"type", type}, {"xKey", "name"}, {"yKey", "value"}},
                  data.size(), "with manual data"};
  // The labels are kept in named strings: a view trimmed from the temporary
  // would outlive it.
  const std::string x_label = a.text_or("x_label", ""), y_label = a.text_or("y_label", "");
  // A blank label leaves the key out of the config instead of storing an empty string.
  if (std::string_view x = text::trim(x_label); !x.empty()) chart.config["xLabel"] = std::string(x);
  if (std::string_view y = text::trim(y_label); !y.empty()) chart.config["yLabel"] = std::string(y);
  return chart;
}

// Builds the chart from the spreadsheet's first usable table. Column arguments that match no
// header fall back to a default instead of failing. At least one header is needed, since column 0
// is the last resort for both axes.
Result<ChartData> table_chart(const store::LocalStore& s, const ToolArgs& a, const std::string& sheet_id,
                              const std::string& title, const std::string& type) {
  auto sheet = store::spreadsheet_get(s, sheet_id);
  if (!sheet) return fail("Error: spreadsheet not found — " + sheet.error());
  auto table = content::spreadsheet_first_table(sheet->data);
  if (!table) return fail("Error: spreadsheet '" + sheet->title + "' has no sheet with a header row and data");
  const auto& headers = table->header;

  std::size_t x = index_of(headers, a.text_or("x_column", ""));
  if (x == headers.size()) x = 0;
  std::size_t y = index_of(headers, a.text_or("y_column", ""));
  // Compares names, not positions: points are objects keyed by header, so two columns with the
  // same header share one field and cannot serve as separate axes.
  if (y == headers.size() || headers[y] == headers[x]) {
    // The first other column, when it holds numbers; else the second.
    std::size_t candidate = 0;
    while (candidate < headers.size() && headers[candidate] == headers[x]) ++candidate;
    // Reached when all headers equal the x header, for instance in a table of one column.
    if (candidate == headers.size()) candidate = 0;
    // With headers Month and Sales and x on Month, the candidate is 1, and Sales is taken. Only
    // this one candidate is tested for numbers.
    y = has_number_at(*table, candidate) ? candidate : headers.size() >= 2 ? 1 : 0;
  }

  Json data = Json::array();
  for (const auto& row : table->rows) {
    Json point = Json::object();
    // Writes the whole row, not just the two axes. A short row simply lacks the later keys.
    for (std::size_t c = 0; c < headers.size() && c < row.size(); ++c) point[headers[c]] = point_value(row[c]);
    data.push_back(std::move(point));
  }
  ChartData chart{{{"data", data}, {"title", title}, {"type", type}, {"xKey", headers[x]}, {"xLabel", headers[x]},
                   {"yKey", headers[y]}},
                  table->rows.size(),
                  "pulled from table '" + sheet->title + "'"};
  // No y label when both axes ended up on the same header.
  if (headers[y] != headers[x]) chart.config["yLabel"] = headers[y];
  return chart;
}

}  // namespace

// Stores nothing: the diagram travels in the returned text itself, as fields between the two
// markers.
ToolOutcome tool_generate_diagram(const Json& args, const ToolContext&) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Diagram");
  const std::string type = a.text_or("diagram_type", "flowchart");
  const std::string mermaid = a.text_or("content", "");
  if (text::trim(mermaid).empty()) return ToolOutcome::failure("Error: no Mermaid content provided for diagram '" + title + "'");
  // The order is title, type, an empty field, then the content exactly as given; trimming was only
  // for the blank check. Whatever reads this text depends on the positions.
  return ToolOutcome::success("DIAGRAM_START|" + title + "|" + type + "||" + mermaid + "|DIAGRAM_END");
}

// Keeps the diagram as a document, with the Mermaid code inside a code element. Content is checked
// before the store is asked for, so a call without it fails whatever state the store is in.
ToolOutcome tool_create_diagram_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Diagram");
  const std::string mermaid = a.text_or("content", "");
  if (text::trim(mermaid).empty()) return ToolOutcome::failure("Error: content (Mermaid code) is required");
  const auto scope = a.scope_or_chat_project(context);
  // Mermaid arrows such as --> contain characters that HTML gives a meaning, so the code is
  // escaped along with the title.
  const std::string body = "<h1>" + content::html_attr_escape(title) + "</h1><pre><code class=\"language-mermaid\">" +
                           content::html_attr_escape(mermaid) + "</code></pre>";

  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    auto doc = store::doc_create(db, title, "diagram", body, scope);
    if (!doc) return ToolOutcome::failure("Error creating diagram document: " + doc.error());
    return ToolOutcome::success("Diagram document '" + title + "' created (id: " + doc->id +
                                "). Openable on the Diagrams page.");
  });
}

ToolOutcome tool_create_chart_document(const Json& args, const ToolContext& context) {
  ToolArgs a(args);
  const std::string title = a.text_or("title", "Chart");
  std::string type = a.text_or("chart_type", "bar");
  // An unknown type is replaced without an error; the success message names the type really used.
  if (!is_chart_type(type)) type = "bar";
  const auto sheet_id = a.required("spreadsheet_id");
  const auto scope = a.scope_or_chat_project(context);

  // This tool takes the slot before it looks at its data.
  return with_tool_store(context, kStoreUnavailable, [&](const store::LocalStore& db) {
    // A spreadsheet_id decides the source: when it is given, `labels` and `values` are not looked
    // at.
    auto chart = sheet_id ? table_chart(db, a, *sheet_id, title, type) : typed_in_chart(a, title, type);
    if (!chart) return ToolOutcome::failure(chart.error());
    // With the default handler dump throws on invalid UTF-8, which cell text or arguments could
    // contain; `replace` writes U+FFFD instead.
    const std::string config = chart->config.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The config sits in a double-quoted attribute and JSON is full of double quotes, so it must
    // be escaped or the attribute would end at the first one.
    const std::string body = "<h1>" + content::html_attr_escape(title) +
                             "</h1><div data-type=\"chart-block\" data-chart-config=\"" +
                             content::html_attr_escape(config) + "\"></div>";
    auto doc = store::doc_create(db, title, "chart", body, scope);
    if (!doc) return ToolOutcome::failure("Error creating chart document: " + doc.error());
    return ToolOutcome::success("Chart document '" + title + "' created (id: " + doc->id + "): " + type + " chart, " +
                                std::to_string(chart->points) + " data points, " + chart->source + ".");
  });
}

}  // namespace lumra::tools
