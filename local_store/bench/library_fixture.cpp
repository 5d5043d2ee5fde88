/*
 * Generates a SQLite library of documents, notes, their chunks and audit rows in a temporary
 * folder, once per process, and hands out its path. The first call to library() opens and migrates
 * the store, fills it in one transaction under the store's lock, and migrates again; an exit
 * handler then removes the folder. Text comes from seeded generators over one shared word list, so
 * bodies repeat from run to run, while ids and timestamps do not. body_text also works by itself,
 * without a library being built.
 */
#include "library_fixture.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "chunks/text_chunks.h"
#include "store/ids.h"
#include "store/local_store.h"
#include "store/sqlite.h"

namespace lumra::store::bench {

namespace {

// 5000 words of one to three syllables, built on first use. The seed is fixed and the order
// matters, since body_text picks words by index; the same word can appear at several indexes.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    std::mt19937 rng(7);
    const char* syllables[] = {"ka", "lo", "mi", "ren", "to", "sa", "vel", "dor", "qui", "an", "est", "pra", "ul", "ne"};
    for (int i = 0; i < 5000; ++i) {
      std::string w;
      int n = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < n; ++k) w += syllables[rng() % 14];
      out.push_back(w);
    }
    return out;
  }();
  return words;
}

// The generated library is a few hundred MB; it goes when the program ends.
std::string g_library_dir;
void remove_library() {
  std::error_code ec;
  // The error_code form doesn't throw on a failed removal; an exception leaving an exit handler
  // would terminate the program.
  std::filesystem::remove_all(g_library_dir, ec);
}

void check(const Status& s) {
  if (!s) throw std::runtime_error(s.error());
}

}  // namespace

// The same seed and size give the same text within one build. It stops at the first word that
// reaches `bytes`, so it can run over by up to 11 bytes, and 0 gives an empty string.
std::string body_text(unsigned seed, std::size_t bytes) {
  std::mt19937 rng(seed);
  const auto& words = vocabulary();
  std::string out;
  int in_paragraph = 0;
  while (out.size() < bytes) {
    // Zipf-like: common words much more often than rare ones.
    std::size_t idx = static_cast<std::size_t>(words.size() * std::pow(std::uniform_real_distribution<>(0, 1)(rng), 3));
    // Cubing the draw favours low indexes: 0.5 becomes 0.125, index 625, so about half the words
    // come from the first eighth of the list. The min keeps a rounded-up product inside the list.
    out += words[std::min(idx, words.size() - 1)];
    if (++in_paragraph > 70) {
      out += ".\n\n";
      in_paragraph = 0;
    } else {
      out += ' ';
    }
  }
  return out;
}

// `size` counts only in the call that builds the library; later calls ignore it. If building
// throws, the static stays unset and the next call tries again.
const std::filesystem::path& library(const LibrarySize& size) {
  static const std::filesystem::path path = [&] {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumra-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    g_library_dir = pattern;
    // Registered before the build, so a half-built library is also removed on a normal exit.
    std::atexit(remove_library);
    std::filesystem::path p = std::filesystem::path(pattern) / "lumra.db";
    std::fprintf(stderr, "building benchmark library at %s ...\n", p.c_str());
    auto store = open_at(p);
    if (!store) throw std::runtime_error(store.error());
    // The tables must exist before the inserts below can be prepared.
    check(migrate(*store));
    with_lock(*store, [&](sqlite3* db) {
      // One transaction for all rows; committing each insert by itself would make the build far
      // slower.
      check(exec(db, "BEGIN"));
      auto doc = Stmt::prepare(db,
                               "INSERT INTO documents(id, title, doc_type, content, created_at, updated_at) "
                               "VALUES (?1, ?2, 'text', ?3, ?4, ?4)");
      auto chunk = Stmt::prepare(db,
                                 "INSERT INTO content_chunks(id, source_id, source_type, chunk_index, title, "
                                 "content, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      auto note = Stmt::prepare(db,
                                "INSERT INTO notes(id, title, content, created_at, updated_at) "
                                "VALUES (?1, ?2, ?3, ?4, ?4)");
      auto add_chunks = [&](const std::string& id, const char* type, const std::string& title,
                            const std::string& body, const std::string& now) {
        auto pieces = split_chunks(body);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          // SQLite refuses new bindings on a statement that has been stepped and not reset.
          chunk->reset();
          chunk->bind(1, new_id()).bind(2, id).bind(3, type).bind(4, static_cast<std::int64_t>(i));
          chunk->bind(5, title).bind(6, pieces[i]).bind(7, now);
          check(chunk->run());
        }
      };
      for (int i = 0; i < size.documents; ++i) {
        std::string id = new_id(), title = "Document " + std::to_string(i), now = now_rfc3339();
        std::string body = body_text(static_cast<unsigned>(i), 5600);
        doc->reset();
        doc->bind(1, id).bind(2, title).bind(3, body).bind(4, now);
        check(doc->run());
        add_chunks(id, "document", title, body, now);
      }
      for (int i = 0; i < size.notes; ++i) {
        std::string id = new_id(), title = "Note " + std::to_string(i), now = now_rfc3339();
        // The offset keeps note seeds apart from document seeds while there are fewer than 100000
        // documents.
        std::string body = body_text(static_cast<unsigned>(100000 + i), 800);
        note->reset();
        note->bind(1, id).bind(2, title).bind(3, body).bind(4, now);
        check(note->run());
        add_chunks(id, "note", title, body, now);
      }
      // The recursive query counts from 1 to reward_rows, so SQLite makes the rows without a round
      // trip each. The first row comes before the limit is tested, so a size of 0 still inserts
      // one. Rewards cycle from -1 to 0.98; row 75 gets 0.5.
      check(exec(db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(size.reward_rows) +
                     ") INSERT INTO reward_audit(id, intent_class, tool_name, fired_tool, right_tool, canonical, "
                     "invented, confirm_present, casual_no_tool, reward) SELECT 'r' || i, "
                     "CASE i % 3 WHEN 0 THEN 'tool' WHEN 1 THEN 'dialogue' ELSE 'identity' END, 'web_search', "
                     "i % 2, i % 3 = 0, i % 5 = 0, i % 7 = 0, i % 11 = 0, i % 13 = 0, (i % 100) / 50.0 - 1 FROM n"));
      // Of every ten rows, seven are 'executed' and one each has the other three statuses, spread
      // over 40 tool names.
      check(exec(db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(size.tool_audit_rows) +
                     ") INSERT INTO tool_audit(id, tool_name, status) SELECT 't' || i, 'tool_' || (i % 40), "
                     "CASE i % 10 WHEN 0 THEN 'hallucinated' WHEN 1 THEN 'failed' WHEN 2 THEN 'disabled' "
                     "ELSE 'executed' END FROM n"));
      check(exec(db, "COMMIT"));
      return 0;
    });
    check(migrate(*store));  // settle the full-text tables the way a start does
    return p;
  }();
  return path;
}

}  // namespace lumra::store::bench
