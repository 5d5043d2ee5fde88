/*
 * Checks how a link to a library item and a row count are read back from a tool's plain result
 * text. Each case hands one literal string to a reader and compares the outcome, so the wordings
 * here fix the format both readers accept. Input that lacks a needed part must give no value
 * rather than a partial one.
 */
#include "commands/chat/tool_result_artifact.h"

#include <gtest/gtest.h>

namespace lumra::chat {
namespace {

TEST(ArtifactFromResult, ReadsTitleAndIdByTool) {
  auto a = artifact_from_result("edit_document", "Document updated: 'Plan' (id: 3f2a-77)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, "document");
  EXPECT_EQ(a->title, "Plan");
  EXPECT_EQ(a->id, "3f2a-77");
  EXPECT_EQ(a->href, "/editor/3f2a-77");

  a = artifact_from_result("create_spreadsheet", "Spreadsheet created: ' Sales ' (id: s1, 4 columns)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->title, "Sales");
  EXPECT_EQ(a->id, "s1");
  EXPECT_EQ(a->href, "/tables");

  a = artifact_from_result("create_presentation", "Created 'Deck' (id: p9)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->href, "/documents");
  // The no-break space (C2 A0) ends the id just as a comma does, which a check for ASCII blanks
  // would miss.
  a = artifact_from_result("write_note", "Note saved: 'N' (id: n1\xC2\xA0more)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, "note");
  EXPECT_EQ(a->id, "n1");

  EXPECT_FALSE(artifact_from_result("create_note", "Note saved: 'N' without id"));
  EXPECT_FALSE(artifact_from_result("create_note", "Note saved: '   ' (id: n1)"));
  EXPECT_FALSE(artifact_from_result("create_note", "Note saved: 'N (id: n1)"));
  EXPECT_FALSE(artifact_from_result("create_note", "Note saved: 'N' (id: )"));
  // Title and id are both well formed here, so only the tool name can cause the refusal.
  EXPECT_FALSE(artifact_from_result("read_document", "Document 'Plan' (id: 3f2a)"));
}

TEST(SpreadsheetRowsFromResult, TheLastPartOfTheParenthesis) {
  EXPECT_EQ(spreadsheet_rows_from_result("Spreadsheet created: 'S' (id: x1, 4 columns, 12 rows)"), 12u);
  EXPECT_EQ(spreadsheet_rows_from_result("  Spreadsheet created: 'S' (id: x1, +3 rows) "), 3u);
  EXPECT_EQ(spreadsheet_rows_from_result("Created: 'S' (id: x1, 12 rows)"), std::nullopt);
  EXPECT_EQ(spreadsheet_rows_from_result("Spreadsheet created: 'S' (id: x1, many rows)"), std::nullopt);
  EXPECT_EQ(spreadsheet_rows_from_result("Spreadsheet created: 'S' (id: x1, )"), std::nullopt);
  EXPECT_EQ(spreadsheet_rows_from_result("Spreadsheet created: 'S' no parenthesis"), std::nullopt);
  // Twenty nines exceed 2^64 - 1: an overflowing count gives no value instead of a wrapped one.
  EXPECT_EQ(spreadsheet_rows_from_result(
                "Spreadsheet created: 'S' (id: x1, 99999999999999999999 rows)"),
            std::nullopt);
}

}  // namespace
}  // namespace lumra::chat
