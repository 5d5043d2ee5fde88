/*
 * Tests the chat histories kept per tab and the cancel flags of running turns. Histories are
 * filled by append or seed, changed through edit and read back as lists, which the tests reduce to
 * message ids for comparison. The recurring rule is that looking at or editing an unknown tab must
 * not create an entry for it. The flags are shared pointers, so a test can keep its own hold on a
 * flag and see whether a cancel reached it.
 */
#include "state/chat_sessions.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumra::state {
namespace {

SessionMessage message(const std::string& id) { return {id, "user", "text " + id, "2024-01-01T00:00:00+00:00"}; }

std::vector<std::string> ids(const std::vector<SessionMessage>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.id);
  return out;
}

TEST(ChatSessions, ReadingOrEditingATabWithoutHistoryLeavesItWithout) {
  ChatSessions sessions;
  EXPECT_TRUE(sessions.history("t").empty());
  EXPECT_FALSE(sessions.has_history("t"));
  // The callback must not run at all for an unknown tab, since running it on a fresh list would
  // create the history.
  bool ran = false;
  sessions.edit("t", [&](std::vector<SessionMessage>&) { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(sessions.empty());
}

TEST(ChatSessions, ASeedFillsOnlyATabThatIsStillEmpty) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // appended before the seed
    std::vector<std::string> after;
  };
  // A seed is dropped whole rather than merged: with "m1" already there, neither "s1" nor "s2" is
  // added.
  const Case cases[] = {
      {"new tab", {}, {"s1", "s2"}},
      {"a message arrived meanwhile", {"m1"}, {"m1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatSessions sessions;
    for (const auto& id : c.before) sessions.append("t", message(id));
    sessions.seed("t", {message("s1"), message("s2")});
    EXPECT_EQ(ids(sessions.history("t")), c.after);
    EXPECT_TRUE(sessions.has_history("t"));
  }
}

TEST(ChatSessions, AnEditChangesTheTabsOwnListOnly) {
  ChatSessions sessions;
  sessions.append("a", message("a1"));
  sessions.append("a", message("a2"));
  sessions.append("b", message("b1"));
  sessions.edit("a", [](std::vector<SessionMessage>& list) { list.erase(list.begin()); });
  EXPECT_EQ(ids(sessions.history("a")), std::vector<std::string>{"a2"});
  EXPECT_EQ(ids(sessions.history("b")), std::vector<std::string>{"b1"});
}

// Threads may interleave freely, so only the total of 4 x 100 messages and the order within each
// thread are fixed.
TEST(ChatSessions, AppendsFromManyThreadsAreAllKeptInEachThreadsOrder) {
  ChatSessions sessions;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) sessions.append("t", message(std::to_string(t) + ":" + std::to_string(i)));
    });
  for (auto& t : threads) t.join();
  const auto list = ids(sessions.history("t"));
  ASSERT_EQ(list.size(), 400u);
  // Holds the next number expected from each thread. If "2:0" is followed by "0:0" and "2:1", the
  // list passes, but "2:1" before "2:0" fails.
  int next[4] = {};
  for (const auto& id : list) {
    // The thread number is a single digit in front of the colon, which holds for the four threads
    // used.
    const int t = id[0] - '0';
    EXPECT_EQ(id, std::to_string(t) + ":" + std::to_string(next[t]++));
  }
}

TEST(CancelFlags, ACancelRaisesOnlyTheFlagTheTabHoldsNow) {
  CancelFlags flags;
  auto first = std::make_shared<std::atomic<bool>>(false);
  auto second = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(flags.cancel("t"));  // nothing to cancel, and nothing kept
  EXPECT_TRUE(flags.empty());

  flags.set("t", first);
  // Setting a flag replaces the tab's earlier one, so the cancel below must leave the first turn's
  // flag alone.
  flags.set("t", second);  // the tab's next turn
  EXPECT_TRUE(flags.cancel("t"));
  EXPECT_FALSE(first->load());
  EXPECT_TRUE(second->load());

  flags.remove("t");
  EXPECT_FALSE(flags.contains("t"));
  EXPECT_FALSE(flags.cancel("t"));
}

}  // namespace
}  // namespace lumra::state
