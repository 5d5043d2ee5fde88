// The stamps a write leaves: read back from every form the store has
// written, and always moving forward past the stamp they replace.
#include <gtest/gtest.h>

#include <chrono>

#include "store/ids.h"
#include "store/write_stamp.h"

namespace lumra::store {
namespace {

using namespace std::chrono;

sys_time<nanoseconds> at(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns};
}

TEST(WriteStamp, ReadsEveryFormTheStoreWrote) {
  struct Case {
    const char* text;
    sys_time<nanoseconds> expected;
  };
  const Case cases[] = {
      {"2025-03-04T09:15:27+00:00", at(2025, 3, 4, 9, 15, 27)},
      {"2025-03-04T09:15:27.120+00:00", at(2025, 3, 4, 9, 15, 27, 120000000)},
      {"2025-03-04T09:15:27.123456+00:00", at(2025, 3, 4, 9, 15, 27, 123456000)},
      {"2025-03-04T09:15:27.123456789+00:00", at(2025, 3, 4, 9, 15, 27, 123456789)},
      {"2025-03-04T09:15:27.1234567891Z", at(2025, 3, 4, 9, 15, 27, 123456789)},
      {"2025-03-04T09:15:27Z", at(2025, 3, 4, 9, 15, 27)},
      {"2025-03-04T11:15:27+02:00", at(2025, 3, 4, 9, 15, 27)},
      {"2025-03-04T08:45:27-00:30", at(2025, 3, 4, 9, 15, 27)},
      {"2025-03-04 09:15:27", at(2025, 3, 4, 9, 15, 27)},  // the database's default time text
  };
  for (const auto& c : cases) {
    auto got = parse_time_text(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.expected) << c.text;
  }
  for (const char* bad : {"", "2030-01-01", "2025-13-04T09:15:27Z", "2025-02-30T09:15:27Z", "2025-03-04T09:15:27.Z",
                          "2025-03-04T09:15:27+0000", "2025-03-04T09:15:27Zjunk", "yesterday", "2025-03-04T9:15:27Z",
                          "2999-01-01T00:00:00Z"})
    EXPECT_FALSE(parse_time_text(bad)) << bad;
}

TEST(WriteStamp, MovesForwardPastTheStampItReplaces) {
  const auto now = at(2025, 3, 4, 9, 15, 27, 500000000);
  struct Case {
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      // The clock moved on: the current time.
      {"2025-03-04T09:15:27+00:00", "2025-03-04T09:15:27.500+00:00"},
      {"2025-03-04 09:15:27", "2025-03-04T09:15:27.500+00:00"},
      // Same tick, or a clock behind the stored stamp: just past it.
      {"2025-03-04T09:15:27.500+00:00", "2025-03-04T09:15:27.500000001+00:00"},
      {"2030-01-01T00:00:00+00:00", "2030-01-01T00:00:00.000000001+00:00"},
      {"2030-01-01T02:00:00+02:00", "2030-01-01T00:00:00.000000001+00:00"},
      // Unreadable: the current time, which differs from it.
      {"2030-01-01", "2025-03-04T09:15:27.500+00:00"},
      {"", "2025-03-04T09:15:27.500+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(next_write_stamp(c.stored, now), c.expected) << c.stored;

  // A thousand writes in one clock tick keep differing and keep sorting
  // as text in the order they were made.
  std::string stamp = rfc3339(now);
  for (int i = 0; i < 1000; ++i) {
    std::string next = next_write_stamp(stamp, now);
    ASSERT_GT(next, stamp);
    stamp = next;
  }
}

TEST(WriteStamp, RefusesAWriterWhoseCopyIsNotTheStoredOne) {
  const std::string stored = "2025-03-04T09:15:27.5+00:00";
  auto fresh = stamp_checked_write(stored, stored, "note");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_NE(*fresh, stored);
  EXPECT_TRUE(stamp_checked_write(stored, std::nullopt, "note"));
  // The same instant written another way is still another copy's stamp.
  for (const char* other : {"2025-03-04T09:15:27+00:00", "2025-03-04T09:15:27.500+00:00", ""}) {
    auto stale = stamp_checked_write(stored, std::string(other), "spreadsheet");
    ASSERT_FALSE(stale) << other;
    EXPECT_EQ(stale.error(), "Changed elsewhere: the stored spreadsheet is newer than the copy being saved.");
  }
}

}  // namespace
}  // namespace lumra::store
