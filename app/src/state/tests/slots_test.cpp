/*
 * Tests the small locked holders of the application state: the inference processes, the pending
 * update, the download record and the search clock. They share one pattern, in which a later value
 * replaces the earlier one and readers get what is held at that moment. The download test adds
 * threads, to check that a change and its announcement form one step.
 */
#include <gtest/gtest.h>

#include <thread>

#include "state/download_slot.h"
#include "state/inference.h"
#include "state/search_clock.h"
#include "state/update_slot.h"

namespace lumra::state {
namespace {

// Makes a record with only a process id; no process is started, so the numbers merely tell the
// records apart.
std::shared_ptr<ChildProcess> child(pid_t pid) {
  auto c = std::make_shared<ChildProcess>();
  c->pid = pid;
  return c;
}

TEST(InferenceSlot, AProcessIsReplacedOnlyInAPairThatIsHeld) {
  InferenceSlot slot;
  // With no pair held, a replacement is dropped and does not start a half-filled pair.
  slot.replace_model_server(child(3));
  slot.replace_relay(child(4));
  EXPECT_FALSE(slot.holds_children());
  EXPECT_FALSE(slot.children());

  slot.hold_children({child(1), child(2)});
  // Now that a pair is held, only the relay changes: 1 and 2 become 1 and 4.
  slot.replace_relay(child(4));
  ASSERT_TRUE(slot.holds_children());
  EXPECT_EQ(slot.children()->model_server->pid, 1);
  EXPECT_EQ(slot.children()->relay->pid, 4);

  slot.hold_children({child(5), child(6)});  // a new pair: the one before is let go
  EXPECT_EQ(slot.children()->model_server->pid, 5);
  EXPECT_EQ(slot.children()->relay->pid, 6);
}

TEST(InferenceSlot, KeepsTheLatestStartupHandleAndSpeed) {
  InferenceSlot slot;
  std::promise<void> first, second;
  slot.hold_startup(first.get_future().share());
  slot.hold_startup(second.get_future().share());
  // Only the second promise is fulfilled, so the handle is ready only if the slot gave up the
  // first. The zero wait below asks without blocking.
  second.set_value();
  ASSERT_TRUE(slot.startup());
  EXPECT_EQ(slot.startup()->wait_for(std::chrono::seconds(0)), std::future_status::ready);

  slot.record_decode_speed(12.5);
  slot.record_decode_speed(30.0);
  EXPECT_EQ(slot.decode_speed(), 30.0);
}

TEST(UpdateSlot, AnUpdateIsTakenOnceAndTheLatestKeptWins) {
  UpdateSlot slot;
  slot.keep({"0.2.0", "first"});
  slot.keep({"0.2.1", "second"});
  auto taken = slot.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->version, "0.2.1");
  // The first take emptied the slot, and the replaced 0.2.0 does not come back.
  EXPECT_FALSE(slot.take());
}

// Concurrent downloads' changes reach the listeners in the order the
// record went through them.
TEST(DownloadSlot, ChangesAreAnnouncedInTheOrderTheyWereMade) {
  DownloadSlot slot;
  std::vector<uint64_t> announced;  // written only under the slot's lock
  std::vector<std::thread> threads;
  // Four threads with 200 changes each give the 800 announcements expected below.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        slot.update([](DownloadProgress& p) { ++p.downloaded_bytes; },
                    [&](const DownloadProgress& p) { announced.push_back(p.downloaded_bytes); });
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(announced.size(), 800u);
  // Each change adds 1, so entry i must be i + 1. If the lock were released between change and
  // announcement, 6 could be announced before 5.
  for (size_t i = 0; i < announced.size(); ++i) ASSERT_EQ(announced[i], i + 1);
  EXPECT_EQ(slot.progress().downloaded_bytes, 800u);
}

TEST(SearchClock, CountsFromTheMarkGiven) {
  SearchClock clock;
  // A mark set in the past stands in for waiting; the steady clock never runs backwards, so at
  // least ten seconds have passed.
  clock.mark(SearchClock::Clock::now() - std::chrono::seconds(10));
  EXPECT_GE(clock.since_last(), std::chrono::seconds(10));
  clock.mark();
  EXPECT_LT(clock.since_last(), std::chrono::seconds(10));
}

}  // namespace
}  // namespace lumra::state
