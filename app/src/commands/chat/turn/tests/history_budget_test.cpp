// The compaction budget follows the model server's context size.
#include <gtest/gtest.h>

#include "commands/chat/turn/history.h"

namespace lumra::chat::turn {
namespace {

TEST(CompactionBudget, FollowsTheContextSize) {
  struct Case {
    const char* ctx_size;
    size_t budget;
  };
  const Case cases[] = {
      {nullptr, 4000}, {"8192", 16000}, {"5000", 4000}, {"5001", 4004}, {"6000", 8000}, {"+6000", 8000},
      {"8k", 4000},    {"", 4000},      {"3000", 4000}, {"-9000", 4000}, {"99999999999", 16000},
      {"99999999999999999999999", 4000},  // beyond 64 bits: does not parse
  };
  for (const Case& c : cases) EXPECT_EQ(compaction_budget(c.ctx_size), c.budget) << (c.ctx_size ? c.ctx_size : "unset");
}

}  // namespace
}  // namespace lumra::chat::turn
