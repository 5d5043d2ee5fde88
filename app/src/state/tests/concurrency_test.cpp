#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <thread>

#include "state/event_sink.h"
#include "state/fifo_mutex.h"
#include "state/task_pool.h"

namespace lumra::state {
namespace {

TEST(FifoMutex, WaitersGetTheLockInArrivalOrder) {
  FifoMutex mutex;
  mutex.lock();
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] {
      mutex.lock();
      order.push_back(i);
      mutex.unlock();
    });
    // Start the next waiter only once this one holds its ticket.
    while (mutex.queued() != static_cast<uint64_t>(i + 2)) std::this_thread::yield();
  }
  mutex.unlock();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(FifoMutex, TryLockFailsWhileHeld) {
  FifoMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_FALSE(mutex.try_lock());
  mutex.unlock();
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

TEST(FifoMutex, CountsEveryTicketDrawnButNotRefusedTries) {
  FifoMutex mutex;
  EXPECT_EQ(mutex.tickets_drawn(), 0u);
  mutex.lock();
  EXPECT_FALSE(mutex.try_lock());  // refused: draws nothing
  mutex.unlock();
  ASSERT_TRUE(mutex.try_lock());
  mutex.unlock();
  EXPECT_EQ(mutex.tickets_drawn(), 2u);
  EXPECT_EQ(mutex.queued(), 0u);
}

TEST(TaskPool, AWaitingTaskDoesNotHoldUpOthers) {
  TaskPool pool(8);
  std::latch release(1);
  std::atomic<bool> quick_done{false};
  pool.spawn([&] { release.wait(); });
  auto handle = pool.spawn_with_handle([&] { quick_done = true; });
  handle.wait();  // would hang if the pool had only the blocked thread
  EXPECT_TRUE(quick_done);
  release.count_down();
}

TEST(TaskPool, RunsEveryQueuedJobBeforeItEnds) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(2);
    for (int i = 0; i < 100; ++i) pool.spawn([&] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 100);
}

// Waits (up to 10 s) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(TaskPool, ThreadsComeWithWorkAndIdleOnesGoDownToTheKeptNumber) {
  TaskPool pool(8, 2, std::chrono::milliseconds(20));
  EXPECT_EQ(pool.threads(), 0u);  // none before the first job
  std::latch started(5), release(1);
  for (int i = 0; i < 5; ++i) pool.spawn([&] {
    started.count_down();
    release.wait();
  });
  started.wait();  // five jobs waiting at once hold five threads
  EXPECT_EQ(pool.threads(), 5u);
  release.count_down();
  EXPECT_TRUE(eventually([&] { return pool.threads() == 2; })) << pool.threads();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pool.threads(), 2u);

  // Work after the idle threads ended still runs, on a kept thread or a new one.
  std::atomic<int> ran{0};
  std::vector<std::shared_future<void>> handles;
  for (int i = 0; i < 20; ++i) handles.push_back(pool.spawn_with_handle([&] { ran.fetch_add(1); }));
  for (auto& h : handles) h.wait();
  EXPECT_EQ(ran.load(), 20);
  EXPECT_LE(pool.threads(), 8u);
}

TEST(TaskPool, APoolThatKeepsNoneEndsEveryIdleThreadAndStillStops) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(4, 0, std::chrono::milliseconds(10));
    pool.spawn_with_handle([&] { ran.fetch_add(1); }).wait();
    EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
    for (int i = 0; i < 50; ++i) pool.spawn([&] { ran.fetch_add(1); });
  }  // ended threads and running ones are all joined here
  EXPECT_EQ(ran.load(), 51);
}

TEST(EventSink, EverySubscriberSeesEveryEventInOrder) {
  EventSink sink;
  std::vector<std::string> a, b;
  auto id_a = sink.subscribe([&](const std::string& name, const nlohmann::ordered_json& p) {
    a.push_back(name + p.dump());
  });
  sink.subscribe([&](const std::string& name, const nlohmann::ordered_json&) { b.push_back(name); });
  sink.emit("chat-event", {{"tab_id", "t"}});
  sink.emit("notes-changed", nullptr);
  sink.unsubscribe(id_a);
  sink.emit("doc-updated", nullptr);
  EXPECT_EQ(a, (std::vector<std::string>{R"(chat-event{"tab_id":"t"})", "notes-changednull"}));
  EXPECT_EQ(b, (std::vector<std::string>{"chat-event", "notes-changed", "doc-updated"}));
}

TEST(EventSink, ConcurrentEmittersGiveTheSameOrderToAllSubscribers) {
  EventSink sink;
  std::vector<std::string> a, b;
  sink.subscribe([&](const std::string& n, const nlohmann::ordered_json&) { a.push_back(n); });
  sink.subscribe([&](const std::string& n, const nlohmann::ordered_json&) { b.push_back(n); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) sink.emit(std::to_string(t) + ":" + std::to_string(i), nullptr);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(a.size(), 800u);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace lumra::state
