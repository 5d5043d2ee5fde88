// The model-notes commands through the dispatcher: the file in the
// application data folder, read and written whole.
#include <fstream>
#include <iterator>

#include "model_notes/model_notes.h"
#include "workspace_fixture.h"

namespace lumra::workspace::testing {
namespace {

namespace fs = std::filesystem;

// Adds direct access to the notes file to the shared fixture, so a test can compare what a command
// answers with what is on disk.
class Notes : public Workspace {
 protected:
  // Worked out anew on each call, because one test points data_dir at another folder and back.
  fs::path file() { return app->data_dir / "model_notes.json"; }
  // A file that cannot be opened reads as an empty string here, so tests that care about absence
  // ask fs::exists.
  std::string read_file() {
    std::ifstream in(file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Replaces the old content, and the temporary stream closes at the end of the statement, so the
  // next command sees the full text.
  void write_file(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
};

// The answer expected when there is no file, when it cannot be read and when empty notes were
// saved.
constexpr const char* kEmpty = R"({"context":"","tasks":[]})";

TEST_F(Notes, SaveWritesTheGoldenFileAndReadsBackWithSortedKeys) {
  EXPECT_EQ(ok("model_notes_get"), kEmpty);
  // The second task is sent with its members in another order and with an escaped character. The
  // file must still show id, text, done, created_at for both, and the character as the two UTF-8
  // bytes C3 A9.
  EXPECT_EQ(ok("model_notes_set", R"({"context":"Cite sources.\nBe brief \"always\".","tasks":[)"
                                  R"({"id":"t1","text":"Outline","done":false,"created_at":"2030-01-01T00:00:00Z"},)"
                                  R"({"created_at":"2030-01-02T00:00:00Z","done":true,"text":"Caf\u00e9","id":"t2"}]})"),
            "null");
  EXPECT_EQ(read_file(),
            "{\n"
            "  \"context\": \"Cite sources.\\nBe brief \\\"always\\\".\",\n"
            "  \"tasks\": [\n"
            "    {\n"
            "      \"id\": \"t1\",\n"
            "      \"text\": \"Outline\",\n"
            "      \"done\": false,\n"
            "      \"created_at\": \"2030-01-01T00:00:00Z\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"t2\",\n"
            "      \"text\": \"Caf\xC3\xA9\",\n"
            "      \"done\": true,\n"
            "      \"created_at\": \"2030-01-02T00:00:00Z\"\n"
            "    }\n"
            "  ]\n"
            "}");
  // The answer sorts the members by name, unlike the file, so the two orders are checked
  // separately.
  EXPECT_EQ(ok("model_notes_get"),
            R"({"context":"Cite sources.\nBe brief \"always\".","tasks":[)"
            R"({"created_at":"2030-01-01T00:00:00Z","done":false,"id":"t1","text":"Outline"},)"
            "{\"created_at\":\"2030-01-02T00:00:00Z\",\"done\":true,\"id\":\"t2\",\"text\":\"Caf\xC3\xA9\"}]}");

  // A save replaces the whole file, so an empty list clears the earlier tasks.
  EXPECT_EQ(ok("model_notes_set", R"({"context":"","tasks":[]})"), "null");
  EXPECT_EQ(read_file(), "{\n  \"context\": \"\",\n  \"tasks\": []\n}");
  EXPECT_EQ(ok("model_notes_get"), kEmpty);
}

// A task is kept when id, text and created_at are strings and done is a boolean. Of the eight
// entries two pass; the others are dropped one by one without failing the call.
TEST_F(Notes, IncompleteTasksAreDroppedAndExtraMembersStripped) {
  EXPECT_EQ(ok("model_notes_set", R"({"context":"c","tasks":[)"
                                  R"({"id":"1","text":"keep","done":false,"created_at":"x","priority":"high"},)"
                                  R"({"id":"2","text":"no time","done":false},)"
                                  R"({"id":"3","text":"bad done","done":"yes","created_at":"x"},)"
                                  R"({"id":4,"text":"number id","done":true,"created_at":"x"},)"
                                  R"("just text",null,[1,2],)"
                                  R"({"id":"5","text":"also kept","done":true,"created_at":"y"}]})"),
            "null");
  json notes = value("model_notes_get");
  ASSERT_EQ(notes["tasks"].size(), 2u);
  EXPECT_EQ(notes["tasks"][0]["id"], "1");
  EXPECT_EQ(notes["tasks"][1]["id"], "5");
  EXPECT_FALSE(notes["tasks"][0].contains("priority"));
  // The extra member is missing from the file as well, so it is removed on saving and not merely
  // hidden on reading.
  EXPECT_EQ(read_file().find("priority"), std::string::npos);
}

// Reading is stricter than saving: one incomplete task or one repeated key makes the whole file
// count as empty, where a save would drop just the incomplete task.
TEST_F(Notes, DamagedFilesReadAsEmptyNotes) {
  for (const char* text : {
           "",
           "not json",
           R"({"context":"a","context":"b","tasks":[]})",
           R"({"context":"a","tasks":[{"id":"1","text":"t","done":true,"done":false,"created_at":"x"}]})",
           R"({"context":"a","tasks":[{"id":"1","text":"t","done":true}]})",
           R"({"context":"a"})",
           R"(["context","tasks"])",
       }) {
    // Names the text at fault when a check in the loop fails.
    SCOPED_TRACE(text);
    write_file(text);
    EXPECT_EQ(ok("model_notes_get"), kEmpty);
  }
  // The next save replaces what could not be read.
  EXPECT_EQ(ok("model_notes_set", R"({"context":"fresh","tasks":[]})"), "null");
  EXPECT_EQ(value("model_notes_get")["context"], "fresh");
}

TEST_F(Notes, AMissingFolderIsAnErrorAndIsNotCreated) {
  ASSERT_EQ(ok("model_notes_set", R"({"context":"old","tasks":[]})"), "null");
  const std::string before = read_file();
  const fs::path real = app->data_dir;
  // The folder does not exist, so opening the file for writing fails and the system's message
  // becomes part of the error.
  app->data_dir = dir / "gone";
  EXPECT_EQ(error("model_notes_set", R"({"context":"new","tasks":[]})"),
            "Failed to save model notes: No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_EQ(ok("model_notes_get"), kEmpty);  // nothing there is the empty state
  app->data_dir = real;
  // The failed save went to the other path, so the first file must be unchanged byte for byte.
  EXPECT_EQ(read_file(), before);
  EXPECT_EQ(value("model_notes_get")["context"], "old");
}

TEST_F(Notes, ArgumentsAndNoLibrary) {
  EXPECT_EQ(error("model_notes_set", R"({"context":"c","tasks":{"id":"1"}})"),
            "invalid args `tasks` for command `model_notes_set`: invalid type: map, expected a sequence");
  EXPECT_EQ(error("model_notes_set", R"({"tasks":[]})"),
            "invalid args `context` for command `model_notes_set`: command model_notes_set missing required key "
            "context");
  // Null is refused like any other wrong type; it does not stand for an empty list.
  EXPECT_EQ(error("model_notes_set", R"({"context":"c","tasks":null})"),
            "invalid args `tasks` for command `model_notes_set`: invalid type: null, expected a sequence");
  // Arguments are checked before anything is written, so the three refused calls leave no file
  // behind.
  EXPECT_FALSE(fs::exists(file()));

  // The notes live beside the library, not in it.
  close_store();
  // With the library closed, both commands must still work, which shows that they do not depend on
  // the database.
  EXPECT_EQ(ok("model_notes_set", R"({"context":"c","tasks":[]})"), "null");
  EXPECT_EQ(value("model_notes_get")["context"], "c");
}

}  // namespace
}  // namespace lumra::workspace::testing
