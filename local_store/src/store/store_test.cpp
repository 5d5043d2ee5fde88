/*
 * Checks the store's foundations: where the database file goes, the form of ids and time stamps,
 * the nesting limit for JSON columns, how opening succeeds or fails, and that locked operations do
 * not overlap. The path, id, time and JSON tests call functions directly. The Open tests make and
 * remove their own folders because they need unusual paths, while LockTest gets a migrated store
 * from the TempStore fixture.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <regex>
#include <set>
#include <thread>
#include <atomic>
#include <fstream>

#include "common/text.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/local_store.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

using testing::TempStore;

TEST(DbPath, FollowsXdgThenHome) {
  struct Case {
    std::string xdg, home, expected;
  };
  // An absolute xdg value wins even when home is empty. A relative one is ignored in favour of
  // home, and with neither the result is an empty path, not one under the working directory.
  const Case cases[] = {
      {"", "/home/ann", "/home/ann/.local/share/LUMRA/lumra.db"},
      {"/data", "/home/ann", "/data/LUMRA/lumra.db"},
      {"relative/dir", "/home/ann", "/home/ann/.local/share/LUMRA/lumra.db"},
      {"", "", ""},
      {"/data", "", "/data/LUMRA/lumra.db"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db_path_for(c.xdg, c.home).string(), c.expected) << c.xdg << " | " << c.home;
  }
}

// Runs against the real environment, so it accepts an empty path as well as an absolute one. A
// literal tilde would mean that home was never expanded, since only a shell does that.
TEST(DbPath, NeverRelativeTilde) {
  auto p = db_path();
  EXPECT_TRUE(p.empty() || p.is_absolute()) << p;
  EXPECT_EQ(p.string().find('~'), std::string::npos);
}

TEST(Ids, AreVersionFourUuids) {
  std::set<std::string> seen;
  // The fixed 4 is the UUID version, and the class [89ab] holds the two variant bits at binary 10.
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (int i = 0; i < 200; ++i) {
    auto id = new_id();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Times, FractionHasZeroThreeSixOrNineDigits) {
  using namespace std::chrono;
  // 2025-03-04T09:15:27Z
  const sys_seconds base = sys_days{year{2025} / 3 / 4} + hours{9} + minutes{15} + seconds{27};
  struct Case {
    nanoseconds extra;
    const char* expected;
  };
  // The fraction grows in groups of three digits, just enough to lose nothing: 120 ms prints three
  // digits, while a single nanosecond needs all nine, zeros included.
  const Case cases[] = {
      {nanoseconds{0}, "2025-03-04T09:15:27+00:00"},
      {milliseconds{120}, "2025-03-04T09:15:27.120+00:00"},
      {microseconds{123456}, "2025-03-04T09:15:27.123456+00:00"},
      {nanoseconds{123456789}, "2025-03-04T09:15:27.123456789+00:00"},
      {nanoseconds{1}, "2025-03-04T09:15:27.000000001+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339(time_point_cast<system_clock::duration>(base + c.extra)), c.expected);
  }
}

TEST(JsonText, ColumnsAreReadNestedNoDeeperThanOutsideJson) {
  // 512 opening brackets are exactly 512 levels and must parse; `past` wraps them once more to
  // reach 513, the first depth that is refused.
  const std::string at_limit = std::string(512, '[') + std::string(512, ']');
  const std::string past = "[" + at_limit + "]";
  EXPECT_TRUE(parse_json(at_limit));
  EXPECT_EQ(parse_json(past).error(), "JSON nested deeper than 512 levels");
  EXPECT_EQ(parse_json_or(past, "fallback"), "fallback");
  EXPECT_EQ(parse_string_list("[\"a\"]"), std::vector<std::string>{"a"});
  // One element that nests too deep empties the whole list; the valid "a" before it is not kept.
  EXPECT_TRUE(parse_string_list("[\"a\"," + past + "]").empty());
  // Other failures keep the library's message.
  EXPECT_EQ(parse_json("[1,").error().find("[json.exception.parse_error.101] parse error at line 1, column 4"), 0u)
      << parse_json("[1,").error();
}

TEST(Open, CreatesFolderAndSetsConnectionOptions) {
  auto dir = testing::make_temp_dir();
  auto path = dir / "nested" / "deeper" / "lumra.db";
  auto store = open_at(path);
  ASSERT_TRUE(store) << store.error();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(store->path, path);
  auto pragma = [&](const char* sql) {
    return with_lock(*store, [&](sqlite3* db) {
      auto st = Stmt::prepare(db, sql);
      EXPECT_TRUE(st && st->first_row());
      // Read through the raw handle because Stmt::text() rejects integers, and foreign_keys and
      // busy_timeout come back as integers. sqlite3_column_text converts them, so all three
      // compare as strings.
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st->raw(), 0)));
    });
  };
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(pragma("PRAGMA busy_timeout"), "5000");
  // A second open of the same file is an independent handle on the same data.
  ASSERT_TRUE(migrate(*store));
  auto again = open_at(path);
  ASSERT_TRUE(again) << again.error();
  EXPECT_NE(again->conn, store->conn);
  std::filesystem::remove_all(dir);
}

TEST(Open, RejectsBadPaths) {
  auto dir = testing::make_temp_dir();
  // The explicit length of 5 keeps the leading zero byte; built from the plain literal, the string
  // would be empty. The path then holds a NUL in its middle, which the message must show escaped.
  std::string with_nul = (dir / "a").string() + std::string("\0b.db", 5);
  auto r = open_at(std::filesystem::path(with_nul));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Failed to open local DB at \"", 0), 0u) << r.error();
  EXPECT_NE(r.error().find("\\0"), std::string::npos) << r.error();

  // A file where the folder should be.
  std::ofstream(dir / "file") << "x";
  auto blocked = open_at(dir / "file" / "lumra.db");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "Failed to create data dir: " + text::debug_quote((dir / "file").string()));

  // A file that is not a database fails at the settings batch.
  std::ofstream(dir / "junk.db") << std::string(4096, 'j');
  // SQLite does not read the header when it opens a file, so the bad content only shows once a
  // statement runs.
  auto junk = open_at(dir / "junk.db");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error(), "file is not a database");
  std::filesystem::remove_all(dir);
}

class LockTest : public TempStore {};

TEST_F(LockTest, OperationsOnTwoThreadsRunOneAfterTheOther) {
  sql("CREATE TABLE t(n INTEGER)");
  // `inside` counts the threads within the locked section. If fetch_add ever returns a value other
  // than 0, another thread was already there, and the flag records it.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  auto worker = [&](int base) {
    for (int i = 0; i < 200; ++i) {
      with_lock(store, [&](sqlite3* db) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        auto st = Stmt::prepare(db, "INSERT INTO t VALUES (?1)");
        st->bind(1, base + i);
        EXPECT_TRUE(st->run());
        inside.fetch_sub(1);
        return 0;
      });
    }
  };
  // The bases keep the values apart: 0 to 199 from one thread and 1000 to 1199 from the other. Two
  // times 200 inserts must leave 400 rows.
  std::thread a(worker, 0), b(worker, 1000);
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(count("SELECT COUNT(*) FROM t"), 400);
}

}  // namespace
}  // namespace lumra::store
