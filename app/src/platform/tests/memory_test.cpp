/*
 * Checks the parsing of meminfo text into total and used bytes, mostly on fixed strings, so the
 * expected numbers do not depend on the machine. Last, it asks the running system for its real
 * total.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

namespace lumra::platform {
namespace {

TEST(Memory, ParsesTotalAndAvailable) {
  // Use is total less available: 16000 - 4000 = 12000 kB. Taking MemFree instead would give 15000
  // kB.
  auto info = parse_meminfo("MemTotal:       16000 kB\nMemFree:         1000 kB\nMemAvailable:    4000 kB\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->total_bytes, 16000u * 1024);
  EXPECT_EQ(info->used_bytes, 12000u * 1024);
}

// Free memory alone counts the page cache as used, so it is no stand-in.
TEST(Memory, WithoutAvailableUseIsUnknown) {
  auto info = parse_meminfo("MemTotal: 100 kB\nMemFree: 40 kB\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->total_bytes, 100u * 1024);
  EXPECT_EQ(info->used_bytes, 0u);
  // More available than total would make the unsigned difference wrap to a huge number; the
  // expected use is 0.
  info = parse_meminfo("MemTotal: 100 kB\nMemAvailable: 200 kB\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->used_bytes, 0u);
}

TEST(Memory, UnreadableTotalGivesNothing) {
  for (const char* text : {
           "",
           "MemFree: 40 kB\n",
           "MemTotal: lots kB\n",
           "MemTotal: -5 kB\n",
           "MemTotal: 12abc kB\n",
           "MemTotal: 100 MB\n",
           "MemTotal: 99999999999999999999 kB\n",
           "MemTotal: 18014398509481984 kB\n",  // 2^54 kB: over 64 bits in bytes
           "MemTotalX: 100 kB\n",
           "\x01\xff\xfe garbage",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_meminfo(text));
  }
}

// A number without a unit counts as bytes, so the total stays 2048, while 1 kB is 1024 bytes,
// which leaves 1024 used. Tabs, carriage returns and trailing blanks must not spoil a line.
TEST(Memory, UnitsAndLineEnds) {
  auto info = parse_meminfo("MemTotal:\t 2048\r\nMemAvailable: 1 kB \r\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->total_bytes, 2048u);
  EXPECT_EQ(info->used_bytes, 1024u);
}

TEST(Memory, ThisMachineReportsSomething) {
  auto total = total_memory_bytes();
  ASSERT_TRUE(total);
  EXPECT_GT(*total, 0u);
}

}  // namespace
}  // namespace lumra::platform
