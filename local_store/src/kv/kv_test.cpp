/*
 * Checks that JSON values survive a write and a read, and that kv_get keeps its three answers
 * apart: a value, no value, and an error.
 */
#include <gtest/gtest.h>

#include "kv/kv.h"
#include "store/temp_store.h"

namespace lumra::store {
namespace {

class KvTest : public testing::TempStore {};

TEST_F(KvTest, ValuesRoundTripAsCompactJson) {
  struct Case {
    nlohmann::json value;
    std::string stored;
  };
  const Case cases[] = {
      {"abc", "\"abc\""},
      {true, "true"},
      {42, "42"},
      {nullptr, "null"},
      {nlohmann::json::parse(R"({"z": [1, 2], "a": {"y": 1, "b": 2}})"), R"({"a":{"b":2,"y":1},"z":[1,2]})"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kv_set(store, "ui", "k", c.value));
    EXPECT_EQ(text("SELECT value FROM kv WHERE namespace = 'ui' AND key = 'k'"), c.stored);
    auto got = kv_get(store, "ui", "k");
    ASSERT_TRUE(got) << got.error();
    // This matters for the null case, where a stored null must still count as present.
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(**got, c.value);
  }
  // Five writes went to the same pair, so a single row shows that each later one replaced the one
  // before.
  EXPECT_EQ(count("SELECT COUNT(*) FROM kv"), 1);
  EXPECT_TRUE(text("SELECT updated_at FROM kv").ends_with("+00:00"));
}

TEST_F(KvTest, AbsentCorruptAndFailing) {
  auto absent = kv_get(store, "settings", "auto_update_check");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());

  sql("INSERT INTO kv(namespace, key, value) VALUES ('ui', 'bad', 'not json'), ('ui', 'good', '1')");
  auto bad = kv_get(store, "ui", "bad");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("parse error"), std::string::npos) << bad.error();
  EXPECT_EQ(**kv_get(store, "ui", "good"), 1);

  // A database failure is reported, not taken for "unset".
  sql("ALTER TABLE kv RENAME TO kv_gone");
  // The row for "good" still exists in the renamed table, so answering "absent" would be false.
  auto broken = kv_get(store, "ui", "good");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "no such table: kv");

  // Invalid UTF-8 cannot be written as JSON text.
  sql("ALTER TABLE kv_gone RENAME TO kv");
  // The byte 0xff occurs in no valid UTF-8 text. The table has its name back by now, so the
  // failure can come only from the encoding.
  auto enc = kv_set(store, "ui", "k", std::string("\xff"));
  ASSERT_FALSE(enc);
  EXPECT_NE(enc.error().find("invalid UTF-8"), std::string::npos) << enc.error();
}

}  // namespace
}  // namespace lumra::store
