#include "platform/memory.h"

#include <gtest/gtest.h>

namespace lumra::platform {
namespace {

TEST(Memory, ParsesTotalAndAvailable) {
  auto info = parse_meminfo("MemTotal:       16000 kB\nMemFree:         1000 kB\nMemAvailable:    4000 kB\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->total_bytes, 16000u * 1024);
  EXPECT_EQ(info->used_bytes, 12000u * 1024);
}

TEST(Memory, OlderKernelsWithoutAvailableUseFree) {
  auto info = parse_meminfo("MemTotal: 100 kB\nMemFree: 40 kB\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->used_bytes, 60u * 1024);
}

TEST(Memory, MissingTotalGivesNothing) {
  EXPECT_FALSE(parse_meminfo("MemFree: 40 kB\n"));
  EXPECT_FALSE(parse_meminfo(""));
}

TEST(Memory, ThisMachineReportsSomething) {
  auto total = total_memory_bytes();
  ASSERT_TRUE(total);
  EXPECT_GT(*total, 0u);
}

}  // namespace
}  // namespace lumra::platform
