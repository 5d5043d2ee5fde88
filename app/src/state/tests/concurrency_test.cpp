/*
 * Tests the lock that serves its waiters in order and the event sink that passes events to
 * subscribers. The lock tests read its ticket counters to see who is queued, which lets them fix
 * the arrival order without sleeping. The sink tests collect what each subscriber receives and
 * compare the lists, first from one thread and then with several emitting at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <thread>

#include "state/event_sink.h"
#include "state/fifo_mutex.h"

namespace lumra::state {
namespace {

TEST(FifoMutex, WaitersGetTheLockInArrivalOrder) {
  FifoMutex mutex;
  // Held by the test itself until all five waiters are queued, so none can get through early.
  mutex.lock();
  // Needs no lock of its own while the threads run, since they write to it only while holding the
  // mutex.
  std::vector<int> order;
  std::vector<std::thread> threads;
  // queued() includes the holder: once the first waiter has its ticket the count is 2, the test's
  // own and that one, hence i + 2.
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
  // One ticket for lock() and one for the try that succeeded.
  EXPECT_EQ(mutex.tickets_drawn(), 2u);
  EXPECT_EQ(mutex.queued(), 0u);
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
  // Name and payload are joined without a separator, and a null payload dumps as "null", which
  // gives "notes-changednull".
  EXPECT_EQ(a, (std::vector<std::string>{R"(chat-event{"tab_id":"t"})", "notes-changednull"}));
  EXPECT_EQ(b, (std::vector<std::string>{"chat-event", "notes-changed", "doc-updated"}));
}

TEST(EventSink, ConcurrentEmittersGiveTheSameOrderToAllSubscribers) {
  EventSink sink;
  // Both lists are filled without a lock, so the test also relies on the sink calling its
  // subscribers one event at a time.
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
