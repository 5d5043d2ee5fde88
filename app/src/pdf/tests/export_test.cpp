/*
 * Runs export_pdf against a temporary data folder, an in-memory map of documents and a fixed
 * clock, then reads the written PDFs back with extract_text and the poppler helpers. The fixture
 * builds the context and turns a success message into a path. The tests cover file naming, the
 * choice between document and content, failures, and the conversion of stored HTML or editor JSON
 * to text.
 */
#include "pdf/export.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pdf/extract.h"
#include "pdf/tests/pdf_fixture.h"

namespace lumra::pdf {
namespace {

using namespace testing;
using nlohmann::json;

// 2026-03-04 05:06:07 UTC
constexpr std::chrono::system_clock::time_point kWhen{std::chrono::seconds(1772600767)};

struct ExportFixture : ::testing::Test {
  TempDir dir;
  std::map<std::string, std::string> documents;
  // The lookup captures the fixture, so documents added after this call are still found. An id
  // that is not in the map gives nullopt, which stands for a document that does not exist.
  ExportContext context() {
    return {dir.path(),
            [this](const std::string& id) -> std::optional<std::string> {
              auto it = documents.find(id);
              if (it == documents.end()) return std::nullopt;
              return it->second;
            },
            [] { return kWhen; }};
  }
  // The export reports its path inside a message, so the prefix is checked and cut off. After an
  // error the path is empty and the test is marked failed but keeps running.
  std::filesystem::path exported(const Result<std::string>& result) {
    if (!result) {
      ADD_FAILURE() << result.error();
      return {};
    }
    EXPECT_TRUE(result->starts_with("PDF exported: ")) << *result;
    return result->substr(std::string("PDF exported: ").size());
  }
};

TEST_F(ExportFixture, NamesTheFileInsideExports) {
  // The space, both slashes and the backslash each become an underscore while the dots stay, so
  // the title cannot lead out of the exports folder.
  const auto path = exported(export_pdf(json{{"title", "a b/c\\../x"}, {"content", "hi"}}, context()));
  EXPECT_EQ(path.parent_path(), dir.path() / "exports");
  EXPECT_EQ(path.filename(), "a_b_c_.._x_20260304_050607.pdf");
  EXPECT_TRUE(std::filesystem::exists(path));

  // A title that is not a string counts as no title, and the default goes into both the file name
  // and the PDF's metadata.
  const auto defaulted = exported(export_pdf(json{{"title", 5}, {"content", "hi"}}, context()));
  EXPECT_EQ(defaulted.filename(), "Document_20260304_050607.pdf");
  EXPECT_EQ(pdf_title(defaulted), "Document");
}

TEST_F(ExportFixture, ArgumentRules) {
  EXPECT_EQ(export_pdf(json::object(), context()).error(), "Error: provide document_id or content");
  // Values of the wrong type are treated like absent ones: a number as content and null as id
  // leave nothing to export.
  EXPECT_EQ(export_pdf(json{{"content", 5}, {"document_id", nullptr}}, context()).error(),
            "Error: provide document_id or content");

  // A document id that names nothing still writes a PDF holding the title.
  const auto lonely = exported(export_pdf(json{{"document_id", "nope"}, {"content", "ignored"}, {"title", "Lonely"}}, context()));
  auto text = extract_text(lonely);
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find("Lonely"), std::string::npos);
  // Once an id is given, the content argument is not used, even when the id finds no document.
  EXPECT_EQ(text->find("ignored"), std::string::npos);

  std::ofstream(dir.path() / "file") << "x";
  ExportContext blocked = context();
  // The data folder is a regular file here, so no exports folder can be made below it.
  blocked.data_dir = dir.path() / "file";
  const auto refused = export_pdf(json{{"content", "x"}}, blocked);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to create exports directory: ")) << refused.error();

  // A folder where the file would go: the writer fails and says so.
  const auto taken = dir.path() / "exports" / "Taken_20260304_050607.pdf";
  // The fixed clock makes the file name predictable, so a folder can occupy it beforehand. The
  // folder inside it shows afterwards that nothing was removed.
  std::filesystem::create_directories(taken / "inside");
  const auto unwritten = export_pdf(json{{"content", "x"}, {"title", "Taken"}}, context());
  ASSERT_FALSE(unwritten);
  EXPECT_TRUE(unwritten.error().starts_with("PDF generation error: ")) << unwritten.error();
  EXPECT_TRUE(std::filesystem::is_directory(taken / "inside"));
}

TEST_F(ExportFixture, StoredHtmlShowsItsTextNotItsTags) {
  documents["d1"] = "<h1>Report</h1><p>Sales <strong>rose</strong> &amp; costs fell.</p><ul><li>North</li><li>South</li></ul>";
  const auto path = exported(export_pdf(json{{"document_id", "d1"}, {"title", "Report"}}, context()));
  auto text = extract_text(path);
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find("Sales rose & costs fell."), std::string::npos) << *text;
  EXPECT_NE(text->find("\u2022 North"), std::string::npos) << *text;
  for (const char* tag : {"<", ">", "&amp;", "strong"}) EXPECT_EQ(text->find(tag), std::string::npos) << tag << " in " << *text;
  // The stored heading is laid out as a heading.
  bool heading = false;
  // The title "Report" is on the page too, but at 18 points. It is 2 points away from 16, so only
  // the level 1 heading can satisfy this check.
  for (const Word& w : read_words(path)) heading |= w.text == "Report" && std::abs(w.font_size - 16) < 0.5;
  EXPECT_TRUE(heading);
}

TEST_F(ExportFixture, EditorJsonAndGivenHtmlToo) {
  documents["d2"] =
      R"({"root":{"type":"root","children":[{"type":"paragraph","children":[{"type":"text","text":"from the editor","format":1}]}]}})";
  auto text = extract_text(exported(export_pdf(json{{"document_id", "d2"}}, context())));
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("from the editor"), std::string::npos);
  // Finding "root" would mean that the editor's JSON was printed as it is stored instead of being
  // read for its text.
  EXPECT_EQ(text->find("root"), std::string::npos);

  text = extract_text(exported(export_pdf(json{{"content", "<p>given <em>html</em></p>"}, {"title", "G"}}, context())));
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("given html"), std::string::npos);
  EXPECT_EQ(text->find("<p>"), std::string::npos);
}

}  // namespace
}  // namespace lumra::pdf
