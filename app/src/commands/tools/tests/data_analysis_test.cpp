// Column statistics: the number formats, each operation's line, the order
// of columns and the cells that count.
#include "commands/tools/data_analysis.h"
#include "commands/tools/number_format.h"
#include "content/cells.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// Rounding works on the value as stored in binary. 0.125 is stored exactly, so it is a true tie
// and goes to the even digit, 0.12, as 0.375 goes to 0.38. 2.675 is stored slightly below what is
// written and gives 2.67 without any tie.
TEST(NumberFormat, FixedDecimalsRoundTheBinaryValueTiesToEven) {
  const std::vector<std::tuple<double, int, const char*>> table = {
      {0.125, 2, "0.12"},  {0.375, 2, "0.38"},   {2.675, 2, "2.67"},  {1.005, 2, "1.00"}, {-0.004, 2, "-0.00"},
      {-0.0, 2, "-0.00"},  {1e20, 2, "100000000000000000000.00"}, {0.05, 1, "0.1"},   {0.25, 1, "0.2"},
      {0.00005, 4, "0.0001"}, {0.00015, 4, "0.0001"}, {-0.72345, 4, "-0.7235"},
  };
  for (const auto& [value, decimals, text] : table) EXPECT_EQ(fixed_decimals(value, decimals), text) << value;
  // Zero counts as positive and gets a plus, while negative zero keeps its minus. -2.25 is another
  // exact tie and goes to -2.2.
  EXPECT_EQ(signed_fixed_decimals(5, 2), "+5.00");
  EXPECT_EQ(signed_fixed_decimals(0, 2), "+0.00");
  EXPECT_EQ(signed_fixed_decimals(-0.0, 2), "-0.00");
  EXPECT_EQ(signed_fixed_decimals(-2.25, 1), "-2.2");
}

TEST(NumberFormat, ShortestDecimalKeepsOneDecimalDigit) {
  const std::vector<std::pair<double, const char*>> table = {
      {25, "25.0"},   {2.5, "2.5"},    {-3, "-3.0"},  {0, "0.0"},       {-0.0, "-0.0"},          {0.1, "0.1"},
      {1e15, "1000000000000000.0"},    {1e16, "1e16"}, {1.5e17, "1.5e17"}, {0.0001, "0.0001"}, {0.00001, "1e-5"},
      {1.25e-7, "1.25e-7"}, {123456.789, "123456.789"}, {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& [value, text] : table) EXPECT_EQ(shortest_decimal(value), text) << value;
}

// Builds a cells object in which each value is a raw text, the only form that counts as a number
// later on.
json cells_of(const std::vector<std::pair<std::string, std::string>>& values) {
  json cells = json::object();
  for (const auto& [key, raw] : values) cells[key] = {{"raw", raw}};
  return cells;
}

// Keys are ordered as texts, so A10 comes before A2 and column A reads 10, 2. Columns are ordered
// by their position, so Z comes before AA, and the lower-case b stays a column of its own after B.
// C and D do not appear at all: a leading space, inf, nan, a number too large for a double and
// hexadecimal are not taken as numbers.
TEST(NumberColumns, CellsInKeyOrderColumnsInColumnOrder) {
  json cells = cells_of({{"B1", "5"}, {"A2", "2"}, {"A10", "10"}, {"AA1", "7"}, {"Z3", "1"}, {"A3", "x"},
                         {"C1", " 4"}, {"C2", "inf"}, {"C3", "nan"}, {"C4", "1e999"}, {"D1", "0x10"}, {"b2", "3"}});
  cells["E1"] = {{"raw", 5}};  // only texts count
  cells["E2"] = "9";
  const auto columns = number_columns(cells);
  std::vector<std::pair<std::string, std::vector<double>>> got;
  for (const auto& c : columns) got.emplace_back(c.letters, c.values);
  const std::vector<std::pair<std::string, std::vector<double>>> expected = {
      {"A", {10, 2}}, {"B", {5}}, {"b", {3}}, {"Z", {1}}, {"AA", {7}}};
  EXPECT_EQ(got, expected);
}

// The text reader must find exactly what the parsed workbook holds: the
// first sheet's cells, with the JSON reader's rule that the last of
// repeated keys counts.
TEST(NumberColumns, TheStoredTextReadsAsTheParsedWorkbook) {
  // The cases cover keys repeated at each level, members of the wrong type and text that is not
  // whole JSON. In {"raw":"1","raw":3} the last raw counts and is no text, so the cell gives
  // nothing; with the two swapped it gives 1.
  const char* texts[] = {
      R"({"sheets":[{"cells":{"A1":{"raw":"1"},"A2":{"raw":"2"},"B1":{"raw":"x"}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}}},{"cells":{"A1":{"raw":"9"}}}]})",
      R"({"title":"t","sheets":[{"name":"S","cells":{"B2":{"raw":"4","format":{"raw":"7"}},"A1":{"computed":3,"raw":"5"}}}],"x":{"sheets":[]}})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"},"A1":{"raw":"2"}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"},"A1":5}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1","raw":3}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":3,"raw":"1"}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":["1"]},"A2":["x"],"A3":null,"A4":{"raw":{"raw":"1"}},"A5":{"raw":"6"}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}},"cells":{"B1":{"raw":"2"}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}},"cells":[]}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}}}],"sheets":{}})",
      R"({"sheets":{},"sheets":[{"cells":{"A1":{"raw":"8"}}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}}}],"sheets":[]})",
      R"({"sheets":[["cells"],{"cells":{"A1":{"raw":"1"}}}]})",
      R"({"sheets":[5]})",
      R"({"sheets":[]})",
      R"({"sheets":[{"cells":"A1"}]})",
      R"({"sheets":[{"cells":{}}]})",
      R"({"sheets":[{"cells":{"A1":{"raw":"inf"},"A2":{"raw":" 1"},"b3":{"raw":"2.5e1"}}}]})",
      R"([{"sheets":[{"cells":{"A1":{"raw":"1"}}}]}])",
      R"("text")",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}}}]} trailing)",
      R"({"sheets":[{"cells":{"A1":{"raw":"1"}})",
      "not json at all",
      "",
  };
  auto flat = [](const std::vector<NumberColumn>& columns) {
    std::vector<std::pair<std::string, std::vector<double>>> out;
    for (const auto& c : columns) out.emplace_back(c.letters, c.values);
    return out;
  };
  for (const char* text : texts) {
    // With false as the third argument, broken text gives a discarded value instead of an
    // exception. The cut-off text and the one with words after its end land here as well, so the
    // text reader must give nothing for them even though it has already passed a complete cell.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) parsed = nullptr;  // as the store reads text that is no JSON
    std::optional<std::vector<NumberColumn>> expected;
    // Each test protects the next one, since index 0 must not be read from an empty array. Only
    // the first sheet is looked at: if it is no object, cells in a second sheet do not help.
    if (parsed.is_object() && parsed.contains("sheets") && parsed["sheets"].is_array() && !parsed["sheets"].empty() &&
        parsed["sheets"][0].is_object() && parsed["sheets"][0].contains("cells") && parsed["sheets"][0]["cells"].is_object()) {
      expected = number_columns(parsed["sheets"][0]["cells"]);
    }
    auto got = number_columns_of_text(text);
    // Having no cells object and having an empty one are different results, so this is compared
    // first. {"cells":{}} must give a value that holds no columns.
    ASSERT_EQ(got.has_value(), expected.has_value()) << text;
    if (got) {
      EXPECT_EQ(flat(*got), flat(*expected)) << text;
    }
  }
  // A generated sheet in both forms, keys in every order of arrival.
  json cells = json::object();
  for (int i = 0; i < 300; ++i) {
    // The row goes down from 300 to 1 and is never used twice, so no key repeats, and i % 30
    // spreads the cells over 30 columns, ten in each. For i = 2 the text is "1.5", as 14 % 13 is
    // 1.
    cells[content::col_index_to_letter(i % 30) + std::to_string(300 - i)] = {{"raw", std::to_string(i * 7 % 13) + ".5"}};
  }
  const json workbook = {{"sheets", {{{"cells", cells}}}}};
  EXPECT_EQ(flat(number_columns_of_text(workbook.dump()).value()), flat(number_columns(cells)));
}

// Lets the tests write columns as a braced list inside EXPECT_EQ. Braces do not keep a macro from
// splitting its arguments at commas, but the parentheses of this call do.
std::vector<NumberColumn> cols(std::vector<NumberColumn> c) { return c; }

TEST(AnalysisLines, EachOperation) {
  const auto ab = cols({{"A", {10, 15}}, {"B", {2, 4}}});
  EXPECT_EQ(analysis_lines(ab, "summary", {}),
            "Column A: count=2, sum=25.00, avg=12.50, min=10.00, max=15.00\n"
            "Column B: count=2, sum=6.00, avg=3.00, min=2.00, max=4.00\n");
  // The trend compares the last value with the first: 15 - 10 is +5.00, and 5 of 10 is +50.0%. The
  // list of names keeps column B out.
  EXPECT_EQ(analysis_lines(ab, "trend", {"A"}), "Column A: increasing (+5.00, +50.0%) over 2 data points\n");
  // Column B starts at 0, where no percentage can be worked out, so it shows +0.0% next to the
  // real change. Column D has a single value and gets no line.
  EXPECT_EQ(analysis_lines(cols({{"A", {4, 1}}, {"B", {0, 3}}, {"C", {2, 2}}, {"D", {7}}}), "trend", {}),
            "Column A: decreasing (-3.00, -75.0%) over 2 data points\n"
            "Column B: increasing (+3.00, +0.0%) over 2 data points\n"
            "Column C: flat (+0.00, +0.0%) over 2 data points\n");
  // The mean is 34 / 10 = 3.4. The squared distances add up to 518.4, and dividing by all 10
  // values, not by 9, gives 51.84 and so a deviation of 7.20. 25 lies 21.6 from the mean, beyond
  // the limit of 14.4.
  EXPECT_EQ(analysis_lines(cols({{"A", {1, 1, 1, 1, 1, 1, 1, 1, 1, 25}}}), "outliers", {}),
            "Column A: mean=3.40, std_dev=7.20, outliers (>2σ): [25.0]\n");
  // Equal values have no deviation, and a value on the mean is not an outlier even then.
  EXPECT_EQ(analysis_lines(cols({{"A", {2.5, 2.5}}}), "outliers", {}), "Column A: mean=2.50, std_dev=0.00, outliers (>2σ): []\n");
  // Each pair is reported once, in the order of the columns. D has one value, too few for a
  // correlation, but its pairs still get a line.
  EXPECT_EQ(analysis_lines(cols({{"A", {1, 2, 3, 4}}, {"B", {2, 4, 6, 9}}, {"C", {4, 3, 2, 1}}, {"D", {5}}}), "correlate", {}),
            "A vs B: r=0.9944 (strong positive correlation, n=4)\n"
            "A vs C: r=-1.0000 (strong negative correlation, n=4)\n"
            "A vs D: insufficient data\n"
            "B vs C: r=-0.9944 (strong negative correlation, n=4)\n"
            "B vs D: insufficient data\n"
            "C vs D: insufficient data\n");
  // Flat data has no spread: r is 0, "weak negative".
  EXPECT_EQ(analysis_lines(cols({{"A", {1, 1}}, {"B", {1, 2}}}), "correlate", {}),
            "A vs B: r=0.0000 (weak negative correlation, n=2)\n");
  EXPECT_EQ(analysis_lines(cols({{"A", {1, 2}}}), "correlate", {}), "Need at least 2 numeric columns for correlation.\n");
  // There is no column Q, so the filter leaves only B, and the count of columns is taken after
  // filtering.
  EXPECT_EQ(analysis_lines(ab, "correlate", {"B", "Q"}), "Need at least 2 numeric columns for correlation.\n");
  // Names of operations are case-sensitive, and an unknown one is answered with the supported
  // list.
  EXPECT_EQ(analysis_lines(ab, "Summary", {}), "Supported operations: summary, correlate, trend, outliers\n");
}

TEST_F(ToolTest, AnalyzeDataReadsTheFirstSheet) {
  json cells = cells_of({{"A1", "Month"}, {"B1", "Sales"}, {"A2", "Jan"}, {"B2", "10"}, {"A3", "Feb"}, {"B3", "15"}});
  // The second sheet holds a number in column C that must not turn up in any answer.
  json data = {{"sheets", {{{"cells", cells}}, {{"cells", cells_of({{"C1", "99"}})}}}}};
  const std::string id = store::spreadsheet_create(store(), "Q1", data, std::nullopt).value().id;
  // Uses call instead of run because the number of slot tickets is checked too: the tool may take
  // the store only once. Column A holds only texts and so gets no line.
  auto c = call("analyze_data", json{{"spreadsheet_id", id}, {"operation", "trend"}});
  EXPECT_EQ(c.text, "Analysis of 'Q1' — Operation: trend\n---\nColumn B: increasing (+5.00, +50.0%) over 2 data points\n");
  EXPECT_EQ(c.slot_tickets, 1u);
  // Without an operation the tool does a summary.
  EXPECT_EQ(run("analyze_data", json{{"spreadsheet_id", id}}),
            "Analysis of 'Q1' — Operation: summary\n---\nColumn B: count=2, sum=25.00, avg=12.50, min=10.00, max=15.00\n");
  EXPECT_EQ(run("analyze_data", json{{"spreadsheet_id", id}, {"operation", "correlate"}}),
            "Analysis of 'Q1' — Operation: correlate\n---\nNeed at least 2 numeric columns for correlation.\n");
  // Data that is an array has no sheets. The record exists, so the answer names it and is no
  // error, unlike the unknown id below.
  const std::string empty = store::spreadsheet_create(store(), "E", json::array(), std::nullopt).value().id;
  EXPECT_EQ(run("analyze_data", json{{"spreadsheet_id", empty}}), "Spreadsheet 'E' has no data to analyze");
  EXPECT_EQ(run("analyze_data", R"({"spreadsheet_id":"ghost"})"), "Error: spreadsheet not found");
}

}  // namespace
}  // namespace lumra::tools::testing
