// Many threads sharing one store, and a writer killed mid-stream: the
// database must stay whole and keep every write that was reported done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "store/store.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class SharedStoreTest : public testing::TempStore {};

// Eight threads run 40 rounds each against one store, giving 320 rounds. The totals checked after
// the join follow from that, so changing what a round does means changing them too.
TEST_F(SharedStoreTest, ThreadsMixingWritesAndSearches) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  // All threads save into this one conversation, so their saves compete for the same rows.
  auto conv = conv_create(store, std::nullopt, "general", false, std::nullopt);
  ASSERT_TRUE(conv);
  std::atomic<int> failures{0};
  // Threads only count failures here; the test's own thread asserts on the total once they have
  // all joined.
  auto check = [&](bool ok) {
    if (!ok) failures.fetch_add(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string tag = "thread" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        auto note = note_create(store, tag, "body of " + tag + " round " + std::to_string(i), std::nullopt);
        check(note.has_value());
        if (note) check(note_update(store, note->id, std::nullopt, std::string("edited " + tag)).has_value());
        auto doc = doc_create(store, tag, "text", "document " + tag, std::nullopt);
        check(doc.has_value());
        // Even rounds delete their document again: 20 of 40 in each thread, so 160 of the 320
        // documents remain.
        if (doc && i % 2 == 0) check(doc_delete(store, doc->id).has_value());
        check(note_search(store, tag).has_value());
        check(chunk_search(store, "edited", 5).has_value());
        check(doc_search_rag(store, "document").has_value());
        check(kv_set(store, "t", tag, i).has_value());
        check(kv_get(store, "t", tag).has_value());
        std::vector<StoredMessage> msgs(3);
        for (auto& m : msgs) {
          m.role = "user";
          m.content = tag;
        }
        check(conv_save_messages(store, conv->id, msgs).has_value());
        check(tool_audit::insert_entry(store.conn, tag, tool_audit::ToolAuditStatus::Executed, std::nullopt)
                  .has_value());
        check(tool_audit::stats(store.conn).has_value());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes"), kThreads * kRounds);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notes_fts"), kThreads * kRounds);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), kThreads * kRounds / 2);
  // Each document is short enough for a single chunk, so 160 chunks means that deleting a document
  // took its chunk along.
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_chunks WHERE source_type = 'document'"), kThreads * kRounds / 2);
  // Saving replaces the conversation's messages: after 320 saves of three messages, exactly one
  // batch of three may remain, with no mix of two.
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tool_audit"), kThreads * kRounds);
  // Inserting into the column named like the table is a full-text command, not a new row: it
  // checks the index and fails with an error if it is damaged.
  sql("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check')");
  sql("INSERT INTO content_chunks_fts(content_chunks_fts) VALUES('integrity-check')");
}

// Reads one line (an id) from `fd`; false at end of stream.
bool read_line(int fd, std::string& line) {
  line.clear();
  char c;
  while (true) {
    // Reading a single byte at a time leaves whatever follows the newline in the pipe for the next
    // call.
    ssize_t n = read(fd, &c, 1);
    // An id cut off before its newline ends here as false, so callers never count a partly written
    // line as reported.
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

TEST(Durability, KilledWriterKeepsEveryReportedWrite) {
  auto dir = testing::make_temp_dir();
  auto path = dir / "lumra.db";
  {
    // The schema is made in a scope that closes before fork(), because an SQLite connection must
    // not be carried into a child process.
    auto s = open_at(path);
    ASSERT_TRUE(s && migrate(*s));
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The writer: reports each note id only after note_create returned.
    close(fds[0]);
    auto s = open_at(path);
    if (!s) _exit(2);
    // Runs until the parent kills it. The exit codes 2, 3 and 4 tell a failed open, insert and
    // pipe write apart, and _exit keeps the child from running the parent's exit handlers.
    for (int i = 0;; ++i) {
      auto n = note_create(*s, "note " + std::to_string(i), std::string(2000, 'x') + " entry", std::nullopt);
      if (!n) _exit(3);
      std::string line = n->id + "\n";
      if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
    }
  }
  // While the parent held its own write end, the pipe would never reach end of stream, and the
  // second reading loop would hang after the child's death.
  close(fds[1]);
  std::set<std::string> reported;
  std::string line;
  while (reported.size() < 300 && read_line(fds[0], line)) reported.insert(line);
  // SIGKILL cannot be caught, so the writer gets no chance to finish a statement or close the
  // database.
  kill(child, SIGKILL);
  // Ids written to the pipe before the kill landed were also reported done.
  while (read_line(fds[0], line)) reported.insert(line);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A writer that gave up through _exit was not signalled, and its run would say nothing about a
  // kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped early with status " << status;
  ASSERT_GE(reported.size(), 300u);

  // A new connection opens what the killed process left behind, so any recovery SQLite needs
  // happens before the checks.
  auto s = open_at(path);
  ASSERT_TRUE(s) << s.error();
  ASSERT_TRUE(migrate(*s));
  auto missing = with_lock(*s, [&](sqlite3* db) {
    auto ic = Stmt::prepare(db, "PRAGMA integrity_check");
    EXPECT_TRUE(ic && ic->first_row());
    EXPECT_EQ(*ic->text(0), "ok");
    std::size_t absent = 0;
    auto st = Stmt::prepare(db, "SELECT 1 FROM notes WHERE id = ?1");
    for (const auto& id : reported) {
      // A stepped statement must be reset before it can take the next id.
      st->reset();
      st->bind(1, id);
      // The outer star unwraps the result of the step; false inside it means that no row has this
      // id, so a reported note was lost.
      if (!*st->step()) ++absent;
    }
    return absent;
  });
  EXPECT_EQ(missing, 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumra::store
