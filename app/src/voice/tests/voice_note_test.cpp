// Voice notes on an application state, with a store and without one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "notes/notes.h"
#include "test_support/temp_dir.h"
#include "voice/voice_note.h"

namespace lumra::voice {
namespace {

using lumra::testing::TempDir;

// Builds a state whose store either opens in the test folder or fails to open; the state is made
// in both cases. The first opener holds `dir` by reference, so the folder object must outlive its
// use.
std::shared_ptr<state::AppState> app_with(const TempDir& dir, bool with_store) {
  state::AppStateOptions options;
  options.data_dir = dir.path() / "lumra-ai";
  if (with_store)
    options.open_store = [&dir] { return store::open_at(dir.path() / "db" / "lumra.db"); };
  else
    options.open_store = []() -> Result<store::LocalStore> { return fail("cannot open"); };
  return *state::create_app_state(options);
}

// A folder not yet made counts as empty; directory_iterator would throw on it.
size_t files_in(const std::filesystem::path& folder) {
  return std::filesystem::exists(folder)
             ? static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}))
             : 0;
}

TEST(VoiceNote, TheNoteHoldsTheHeadingAndTranscriptionWithNoProject) {
  TempDir dir;
  auto app = app_with(dir, true);
  auto saved = save_voice_note(*app, {"AAEC", "", std::nullopt, std::nullopt});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["title"], "");
  // Read back from the store, since the answer alone does not show what was written.
  auto note = state::with_store(*app, [&](store::LocalStore& s) {
    return store::note_get(s, (*saved)["note_id"].get<std::string>());
  });
  ASSERT_TRUE(note) << note.error();
  // With an empty transcription the content is only the heading and the blank line that follows
  // it.
  EXPECT_EQ(note->content, "[Voice Note \u2014 standard]\n\n");
  EXPECT_EQ(note->title, "");
  EXPECT_FALSE(note->scope_id);
}

// The recording is written before the note, so a missing store fails the call but does not lose
// the audio.
TEST(VoiceNote, WithoutAStoreTheRecordingIsKeptAndNoNoteMade) {
  TempDir dir;
  auto app = app_with(dir, false);
  auto saved = save_voice_note(*app, {"AAEC", "hello", std::nullopt, "idea"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Local store not initialized");
  const auto folder = app->data_dir / "voice_notes";
  ASSERT_EQ(files_in(folder), 1u);
  std::ifstream in(std::filesystem::directory_iterator(folder)->path(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // "AAEC" decodes to the bytes 0, 1, 2. The length is given because a string built from the bare
  // literal would end at its first zero byte.
  EXPECT_EQ(bytes.str(), std::string("\x00\x01\x02", 3));

  // Bad Base64 writes nothing.
  auto bad = save_voice_note(*app, {"AAE", "hello", std::nullopt, std::nullopt});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid audio data: Invalid input length.");
  // The one file is that of the first save.
  EXPECT_EQ(files_in(folder), 1u);
}

}  // namespace
}  // namespace lumra::voice
