// parse_data: delimiter choice, fields, the ten rows shown, and the same
// text however the input is cut into pieces.
#include "commands/tools/delimited_text.h"
#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

// The description, or the error marked as a failure: one text that tells both.
std::string shown(const Result<std::string>& result) { return result ? *result : "failed: " + result.error(); }
std::string described(std::string_view text) { return shown(describe_delimited_text(text)); }

TEST(DelimitedText, DescribesHeaderAndRows) {
  EXPECT_EQ(described("name,age\r\nAnn, 31\n\"Bo\",\"27\"\n"),
            "Parsed 2 rows with 2 columns:\nHeaders: name, age\n\n"
            "  name        : Ann | age         : 31\n"
            "  name        : Bo | age         : 27\n");
  // Pairs stop at the shorter of header and row; long headers are not cut.
  EXPECT_EQ(described("a_very_long_header|b\nx|y|z\nonly"),
            "Parsed 2 rows with 2 columns:\nHeaders: a_very_long_header, b\n\n"
            "  a_very_long_header: x | b           : y\n"
            "  a_very_long_header: only\n");
  // Padding counts characters, not bytes.
  EXPECT_EQ(described("größe\n1"), "Parsed 1 rows with 1 columns:\nHeaders: größe\n\n  größe       : 1\n");
}

TEST(DelimitedText, TheFirstLineChoosesTheDelimiter) {
  const std::vector<std::pair<const char*, const char*>> table = {
      {"a\tb;c|d,e\n1\t2", "Headers: a, b;c|d,e\n"},
      {"a;b|c,d\n1,2;3", "Headers: a, b|c,d\n"},
      {"a|b,c\n1|2", "Headers: a, b,c\n"},
      {"a,b\n1;2", "Headers: a, b\n"},
      // Quotes do not protect a delimiter.
      {"\"x,y\",z\n1,2,3", "Headers: x, y, z\n"},
  };
  for (const auto& [text, headers] : table) {
    EXPECT_NE(described(text).find(headers), std::string::npos) << text;
  }
  // A semicolon first line splits every line at semicolons, commas and all.
  EXPECT_NE(described("a;b\n1,5;2").find("a           : 1,5 | b           : 2"), std::string::npos);
}

TEST(DelimitedText, ShowsTenRowsAndCountsTheRest) {
  std::string text = "n\n";
  for (int i = 1; i <= 13; ++i) text += std::to_string(i) + "\n\n  \n";
  const std::string out = described(text);
  EXPECT_TRUE(out.starts_with("Parsed 13 rows with 1 columns:\n")) << out;
  EXPECT_NE(out.find("  n           : 10\n"), std::string::npos);
  EXPECT_EQ(out.find(": 11\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with("  n           : 10\n\n  ... and 3 more rows\n")) << out;
}

TEST(DelimitedText, EmptyAndBlankInput) {
  EXPECT_EQ(described(""), "failed: Error: empty input");
  EXPECT_EQ(described("\n"), "failed: Error: no data found");
  EXPECT_EQ(described(" \n\t\n\u3000"), "failed: Error: no data found");
  EXPECT_EQ(described("h"), "Parsed 0 rows with 1 columns:\nHeaders: h\n\n");
}

// Fed in pieces of any size (cut inside characters and line ends too), the
// reader gives the text it gives for the whole.
TEST(DelimitedText, PiecesGiveTheSameText) {
  std::string text = "Name;Ünit;Wert\r\n";
  for (int i = 0; i < 14; ++i) text += "row " + std::to_string(i) + "; €" + std::to_string(i) + " ;\u3000x\u2003\r\n\u00a0\n";
  const std::string whole = described(text);
  ASSERT_TRUE(whole.starts_with("Parsed 14 rows with 3 columns:")) << whole;
  for (std::size_t size : {1u, 2u, 3u, 5u, 7u, 64u}) {
    DelimitedTextReader reader;
    for (std::size_t at = 0; at < text.size(); at += size) ASSERT_TRUE(reader.feed(std::string_view(text).substr(at, size)));
    EXPECT_EQ(shown(reader.finish()), whole) << size;
  }
}

TEST(DelimitedText, AFileMustBeUtf8WithBoundedLines) {
  for (std::string bad : {std::string("a,b\n\xff"), std::string("a\n\xc3"), std::string("\xed\xa0\x80"),
                          std::string("\xe0\x80\x80"), std::string("\xf4\x90\x80\x80")}) {
    DelimitedTextReader reader(DelimitedTextReader::kMaxFileLineBytes);
    reader.feed(bad);
    EXPECT_EQ(shown(reader.finish()), "failed: Error: cannot read file: stream did not contain valid UTF-8");
  }
  DelimitedTextReader reader(DelimitedTextReader::kMaxFileLineBytes);
  EXPECT_FALSE(reader.feed(std::string(DelimitedTextReader::kMaxFileLineBytes + 1, 'x')));
  EXPECT_EQ(shown(reader.finish()), "failed: Error: cannot read file: a line is longer than 1 MiB");
  // Past the rows shown, long lines are only counted, never held.
  DelimitedTextReader counted(DelimitedTextReader::kMaxFileLineBytes);
  std::string head = "h\n";
  for (int i = 0; i < 10; ++i) head += "r\n";
  ASSERT_TRUE(counted.feed(head));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(counted.feed(std::string(DelimitedTextReader::kMaxFileLineBytes, 'y')));
  ASSERT_TRUE(counted.feed("\n   \nz"));
  EXPECT_TRUE(shown(counted.finish()).ends_with("\n  ... and 2 more rows\n"));
}

TEST_F(ToolTest, ParseDataTakesInlineTextFirstAndFilesThroughTheSandbox) {
  EXPECT_EQ(run("parse_data", R"({"csv_content":"a,b\n1,2","file_path":"/etc/passwd"})"),
            "Parsed 1 rows with 2 columns:\nHeaders: a, b\n\n  a           : 1 | b           : 2\n");
  EXPECT_EQ(run("parse_data", R"({"csv_content":""})"), "Error: empty input");
  EXPECT_EQ(run("parse_data", R"({"file_path":"/etc/passwd"})"), "Access denied: /etc/passwd");
  EXPECT_EQ(run("parse_data", R"({"csv_content":5,"file_path":"/etc/hosts"})"), "Access denied: /etc/hosts");
  EXPECT_EQ(run("parse_data", R"({"csv_content":null,"file_path":7})"), "Error: provide csv_content or file_path");
}

}  // namespace
}  // namespace lumra::tools::testing
