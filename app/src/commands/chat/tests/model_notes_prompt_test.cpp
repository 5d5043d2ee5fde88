/*
 * Checks how a user's notes become a section of the prompt, first rendered from values in memory,
 * then loaded from a file in a temporary directory. Notes with neither context nor tasks give no
 * section at all, not even its heading, and a file that cannot be used gives the same empty text.
 */
#include "commands/chat/model_notes_prompt.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace lumra::chat {
namespace {

using model_notes::ModelNotes;

TEST(RenderModelNotes, SectionLayout) {
  EXPECT_EQ(render_model_notes(ModelNotes{}), "");
  EXPECT_EQ(render_model_notes(ModelNotes{"Answer in French.", {}}),
            "\n--- USER INSTRUCTIONS ---\nAnswer in French.\n");
  EXPECT_EQ(render_model_notes(ModelNotes{"", {{"t1", "Write intro", true, "x"}, {"t2", "Add sources", false, "y"}}}),
            "\n--- USER INSTRUCTIONS ---\n### Active Tasks\n[DONE] Write intro \u2014 t1\n"
            "[PENDING] Add sources \u2014 t2\n");
  // With both parts present a blank line separates them; with tasks alone the heading follows
  // directly.
  EXPECT_EQ(render_model_notes(ModelNotes{"C", {{"t1", "T", false, "x"}}}),
            "\n--- USER INSTRUCTIONS ---\nC\n\n### Active Tasks\n[PENDING] T \u2014 t1\n");
  EXPECT_EQ(std::string("\n--- USER INSTRUCTIONS ---").size(), 26u);
}

TEST(LoadModelNotesForPrompt, AnyFailureGivesTheEmptyText) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/lumra-prompt-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  EXPECT_EQ(load_model_notes_for_prompt(dir), "");
  const auto path = model_notes::model_notes_path(dir);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(path) << "{\"context\": \"Be brief.\", \"tasks\": []}";
  EXPECT_EQ(load_model_notes_for_prompt(dir), "\n--- USER INSTRUCTIONS ---\nBe brief.\n");
  // Without "tasks" the whole file is refused, even though its context is usable.
  std::ofstream(path) << "{\"context\": \"Be brief.\"}";
  EXPECT_EQ(load_model_notes_for_prompt(dir), "");
  std::ofstream(path) << "{\"context\": \"\", \"tasks\": []}";
  EXPECT_EQ(load_model_notes_for_prompt(dir), "");
  // The byte FF never occurs in UTF-8, so the JSON is invalid.
  std::ofstream(path) << "{\"context\": \"\xFF\", \"tasks\": []}";
  EXPECT_EQ(load_model_notes_for_prompt(dir), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumra::chat
