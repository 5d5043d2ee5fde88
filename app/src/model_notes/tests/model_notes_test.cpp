/*
 * Checks the notes file through real saves and loads in a temporary folder: its exact text, what
 * counts as damage, and what a failed or concurrent save leaves behind. The fixture's raw read and
 * write go past the code under test, so files can be damaged on purpose and compared byte for
 * byte. One further test covers the conversion of a single task without any file.
 */
#include "model_notes/model_notes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace lumra::model_notes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test a new folder and removes it afterwards, so no test sees another's file.
class NotesDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/lumra-notes-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  // The temporary stream is closed at the end of the statement, so the text is on file before the
  // test loads it.
  void write(const std::string& text) { std::ofstream(model_notes_path(dir), std::ios::binary) << text; }
  std::string read() {
    std::ifstream in(model_notes_path(dir), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path dir;
};

// The two tasks differ in each member, so a swapped or repeated task would show.
const ModelNotes SAMPLE{"Answer in French.",
                        {{"t1", "Write intro", true, "2026-01-01T00:00:00Z"},
                         {"t2", "Add sources", false, "2026-01-02T00:00:00Z"}}};

TEST_F(NotesDir, MissingFileReadsAsEmptyNotes) {
  auto notes = load_model_notes(dir);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->context, "");
  EXPECT_TRUE(notes->tasks.empty());
  EXPECT_EQ(model_notes_to_json(*notes), (json{{"context", ""}, {"tasks", json::array()}}));
}

TEST_F(NotesDir, SaveWritesThePrettyFileFormat) {
  ASSERT_TRUE(save_model_notes(dir, SAMPLE));
  // Fixes the member order id, text, done, created_at, the two-space indentation and the missing
  // line feed at the end.
  EXPECT_EQ(read(),
            "{\n  \"context\": \"Answer in French.\",\n  \"tasks\": [\n    {\n      \"id\": \"t1\",\n"
            "      \"text\": \"Write intro\",\n      \"done\": true,\n      \"created_at\": "
            "\"2026-01-01T00:00:00Z\"\n    },\n    {\n      \"id\": \"t2\",\n      \"text\": \"Add "
            "sources\",\n      \"done\": false,\n      \"created_at\": \"2026-01-02T00:00:00Z\"\n    }\n"
            "  ]\n}");
  // A much shorter text over a longer one: any rest of the old file would show in the comparison.
  ASSERT_TRUE(save_model_notes(dir, ModelNotes{}));
  EXPECT_EQ(read(), "{\n  \"context\": \"\",\n  \"tasks\": []\n}");
}

TEST_F(NotesDir, SavedNotesReadBackWithSortedTaskKeys) {
  ASSERT_TRUE(save_model_notes(dir, SAMPLE));
  auto notes = load_model_notes(dir);
  ASSERT_TRUE(notes);
  // The file has "id" first, but here "created_at" leads, because the interface's form sorts its
  // keys.
  const std::string dumped = model_notes_to_json(*notes).dump();
  EXPECT_EQ(dumped,
            "{\"context\":\"Answer in French.\",\"tasks\":[{\"created_at\":\"2026-01-01T00:00:00Z\","
            "\"done\":true,\"id\":\"t1\",\"text\":\"Write intro\"},{\"created_at\":"
            "\"2026-01-02T00:00:00Z\",\"done\":false,\"id\":\"t2\",\"text\":\"Add sources\"}]}");
}

// Damage must load successfully as empty notes, not as an error. The cases cover text that is not
// JSON, a missing member, a wrong type, and a repeated member both at the top and inside a task.
TEST_F(NotesDir, DamagedFilesReadAsEmptyNotes) {
  for (const char* text : {
           "not json",
           "{\"context\": \"c\"}",
           "{\"tasks\": []}",
           "{\"context\": 5, \"tasks\": []}",
           "{\"context\": \"a\", \"context\": \"b\", \"tasks\": []}",
           "{\"context\": \"a\", \"tasks\": [{\"id\": \"1\", \"text\": \"t\", \"done\": \"no\", "
           "\"created_at\": \"x\"}]}",
           "{\"context\": \"a\", \"tasks\": [{\"id\": \"1\", \"id\": \"2\", \"text\": \"t\", "
           "\"done\": true, \"created_at\": \"x\"}]}",
       }) {
    // Names the text at fault when a check in this loop fails.
    SCOPED_TRACE(text);
    write(text);
    auto notes = load_model_notes(dir);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->context, "");
    EXPECT_TRUE(notes->tasks.empty());
  }
  // Complete notes, but nested deeper than outside JSON may be.
  write("{\"context\": \"a\", \"tasks\": [], \"x\": " + std::string(600, '[') + std::string(600, ']') + "}");
  // The member "x" would be ignored as unknown, so only its 600 levels of nesting can be the
  // reason why "a" does not come back.
  auto notes = load_model_notes(dir);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->context, "");
}

TEST_F(NotesDir, ExtraMembersAreIgnored) {
  // Repeats count only for members of the records: "extra" is not one, and the two "id" members
  // lie in an object inside the task, not in the task itself.
  write("{\"context\": \"c\", \"extra\": 1, \"extra\": 2, \"tasks\": [{\"id\": \"1\", \"text\": \"t\", "
        "\"done\": false, \"created_at\": \"x\", \"priority\": {\"id\": 1, \"id\": 2}}]}");
  auto notes = load_model_notes(dir);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->context, "c");
  ASSERT_EQ(notes->tasks.size(), 1u);
  EXPECT_EQ(notes->tasks[0].id, "1");
}

TEST_F(NotesDir, InvalidUtf8IsAReadError) {
  // The JSON is well formed apart from the byte FF, which never occurs in UTF-8, so the result
  // must be the encoding error and not empty notes.
  write("{\"context\": \"\xFF\", \"tasks\": []}");
  auto notes = load_model_notes(dir);
  ASSERT_FALSE(notes);
  EXPECT_EQ(notes.error(), "Failed to read model notes: stream did not contain valid UTF-8");
}

TEST_F(NotesDir, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(save_model_notes(dir, SAMPLE));
  const std::string before = read();
  // A save does not create the folder, so this one fails without touching the file in `dir`.
  auto missing = save_model_notes(dir / "no-such-folder", SAMPLE);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to save model notes: No such file or directory");
  // Root is not held back by permission bits, so the denied save would succeed there.
  if (::geteuid() != 0) {
    ::chmod(dir.c_str(), 0500);
    auto denied = save_model_notes(dir, ModelNotes{"new", {}});
    ::chmod(dir.c_str(), 0700);
    // The folder is writable again before this check, because a failed ASSERT leaves the test and
    // TearDown still has to delete the files.
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error(), "Failed to save model notes: Permission denied");
  }
  EXPECT_EQ(read(), before);
}

TEST_F(NotesDir, SaveRequestKeepsCompleteTasksOnly) {
  // The first task is complete despite its extra member. The second lacks "created_at" and the
  // third element is no object, so tasks 1 and 3 remain, in that order.
  const json tasks = json::parse(R"([
    {"id": "1", "text": "a", "done": false, "created_at": "x", "priority": 2},
    {"id": "2", "text": "b", "done": false},
    "not a task",
    {"id": "3", "text": "c", "done": true, "created_at": "y"}
  ])");
  ASSERT_TRUE(save_model_notes(dir, model_notes_from_request("ctx", tasks)));
  auto notes = load_model_notes(dir);
  ASSERT_TRUE(notes);
  ASSERT_EQ(notes->tasks.size(), 2u);
  EXPECT_EQ(notes->tasks[0].id, "1");
  EXPECT_EQ(notes->tasks[1].id, "3");
  // Only the four known members are copied into a task, so an extra one cannot reach the file.
  EXPECT_EQ(read().find("priority"), std::string::npos);
}

// Saves from many threads while others read: a reader only ever sees a
// whole file, the file ends as one of the saves, and no side file is left.
TEST_F(NotesDir, ConcurrentSavesAndReads) {
  constexpr int kSavers = 16, kReaders = 4, kRounds = 10;
  std::vector<std::string> saved;  // every text a save may leave, by saver and round
  // The same saver and round always give the same notes, so the texts expected on file can be
  // built before any thread starts.
  auto notes_for = [](int saver, int round) {
    ModelNotes n{"saver " + std::to_string(saver) + " round " + std::to_string(round), {}};
    // 200 tasks make the file large, and each saver fills them with its own letter, 'a' to 'p', so
    // no two savers write the same text.
    for (int t = 0; t < 200; ++t)
      n.tasks.push_back({std::to_string(t), std::string(64, static_cast<char>('a' + saver)), t % 2 == 0, "x"});
    return n;
  };
  for (int s = 0; s < kSavers; ++s)
    for (int r = 0; r < kRounds; ++r) saved.push_back(format_model_notes(notes_for(s, r)));

  // Readers run until this reaches zero, so they read for as long as saves are going on.
  std::atomic<int> savers_left{kSavers};
  std::atomic<int> failed_saves{0}, unparsed_reads{0}, reads{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < kSavers; ++s) {
    // `s` is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, s] {
      for (int r = 0; r < kRounds; ++r)
        if (!save_model_notes(dir, notes_for(s, r))) ++failed_saves;
      --savers_left;
    });
  }
  for (int i = 0; i < kReaders; ++i) {
    threads.emplace_back([&] {
      while (savers_left > 0) {
        std::ifstream in(model_notes_path(dir), std::ios::binary);
        if (!in) continue;  // before the first save
        // Read and parsed here instead of with load_model_notes, which would turn a half-written
        // file into empty notes and hide it.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++reads;
        if (!parse_model_notes(text)) ++unparsed_reads;
      }
    });
  }
  // Joining first makes the counters final and the file settled for the checks below.
  for (auto& t : threads) t.join();

  EXPECT_EQ(failed_saves, 0);
  // Without a single read, the next check would pass and prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(unparsed_reads, 0);
  // Which save comes last is open, so any of the 160 prepared texts is accepted, but only as a
  // whole.
  EXPECT_NE(std::find(saved.begin(), saved.end(), read()), saved.end());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // A temporary file left over from a save would appear here as a second name.
  EXPECT_EQ(names, std::vector<std::string>{MODEL_NOTES_FILE});
}

TEST(ModelTaskFromJson, EveryMemberWithItsType) {
  EXPECT_TRUE(model_task_from_json(json{{"id", "1"}, {"text", "t"}, {"done", false}, {"created_at", "x"},
                                        {"priority", 3}}));
  EXPECT_FALSE(model_task_from_json(json{{"id", "1"}, {"text", "t"}, {"done", false}}));
  // A number is not converted to text, nor "yes" to a boolean in the next case.
  EXPECT_FALSE(model_task_from_json(json{{"id", 1}, {"text", "t"}, {"done", false}, {"created_at", "x"}}));
  EXPECT_FALSE(model_task_from_json(json{{"id", "1"}, {"text", "t"}, {"done", "yes"}, {"created_at", "x"}}));
  EXPECT_FALSE(model_task_from_json(json::array()));
}

}  // namespace
}  // namespace lumra::model_notes
