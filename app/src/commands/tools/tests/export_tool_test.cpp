// export_pdf from the executor: the stored document read under the slot,
// the file inside the data folder's exports.
#include <fstream>

#include "tool_fixture.h"

namespace lumra::tools::testing {
namespace {

std::string file_head(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  return head;
}

TEST_F(ToolTest, ExportPdfWritesIntoExports) {
  auto d = doc("Report", "<h1>Findings</h1><p>All good.</p>");
  auto c = call("export_pdf", json{{"document_id", d.id}, {"title", "Q1 report/../x"}});
  const std::filesystem::path expected = context.data_dir / "exports" / "Q1_report_.._x_20240315_120000.pdf";
  EXPECT_EQ(c.text, "PDF exported: " + expected.string());
  EXPECT_EQ(c.slot_tickets, 1u);
  EXPECT_EQ(file_head(expected), "%PDF-");

  // Given text needs no store; a missing document still gives a PDF.
  auto given = call("export_pdf", R"({"content":"# Title\n- point"})"_json);
  EXPECT_EQ(given.text, "PDF exported: " + (context.data_dir / "exports" / "Document_20240315_120000.pdf").string());
  EXPECT_EQ(given.slot_tickets, 0u);
  close_store();
  EXPECT_EQ(run("export_pdf", R"({"document_id":"ghost","title":"Empty"})"),
            "PDF exported: " + (context.data_dir / "exports" / "Empty_20240315_120000.pdf").string());
}

}  // namespace
}  // namespace lumra::tools::testing
