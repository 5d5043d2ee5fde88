/*
 * Gives each test its own database file, so that no rows carry over between tests. SetUp opens and
 * migrates the store, and the query helpers then go through with_lock on that same connection.
 */
#pragma once
// Test helper: a migrated store in a fresh temporary folder, removed again
// when the fixture ends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "store/local_store.h"
#include "store/sqlite.h"

namespace lumra::store::testing {

inline std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumra-store-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs the string's own writable buffer.
  // The folder it creates is new and open to the current user only.
  char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  return made;
}

class TempStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    auto opened = open_at(dir / "lumra.db");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can rely on a
    // migrated store.
    ASSERT_TRUE(opened) << opened.error();
    store = *opened;
    auto migrated = migrate(store);
    ASSERT_TRUE(migrated) << migrated.error();
  }
  void TearDown() override {
    // The fixture lets go of its store before the folder is deleted. The error_code overload keeps
    // a failed removal from throwing.
    store = {};
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs SQL on the store's connection under its lock (fixtures and checks).
  void sql(const std::string& text) {
    auto s = with_lock(store, [&](sqlite3* db) { return exec(db, text); });
    ASSERT_TRUE(s) << s.error();
  }
  std::int64_t count(const std::string& text) {
    return with_lock(store, [&](sqlite3* db) -> std::int64_t {
      auto st = Stmt::prepare(db, text);
      // -1 marks a failed query, a missing row or a non-integer, none of which can then pass for a
      // count of zero.
      if (!st || !st->first_row()) return -1;
      auto v = st->i64(0);
      return v ? *v : -1;
    });
  }
  std::string text(const std::string& query) {
    return with_lock(store, [&](sqlite3* db) -> std::string {
      auto st = Stmt::prepare(db, query);
      if (!st || !st->first_row()) return "<no row>";
      auto v = st->text(0);
      return v ? *v : "<not text>";
    });
  }

  std::filesystem::path dir;
  LocalStore store;
};

}  // namespace lumra::store::testing
