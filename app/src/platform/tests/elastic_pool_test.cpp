#include "platform/elastic_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumra::platform {
namespace {

using namespace std::chrono_literals;

// As the bridge's workers run: the kept ones start with the pool, and
// what has not started at shutdown is dropped.
PoolShape dropping(std::size_t max_threads, std::size_t kept, std::chrono::milliseconds idle_end = 10s) {
  return {.max_threads = max_threads, .kept_idle = kept, .idle_end = idle_end, .start_kept = true,
          .at_stop = AtStop::kDrop};
}

TEST(ElasticPool, AWaitingTaskDoesNotHoldUpOthers) {
  ElasticPool pool({.max_threads = 8});
  std::latch release(1);
  std::atomic<bool> quick_done{false};
  pool.spawn([&] { release.wait(); });
  auto handle = pool.spawn_with_handle([&] { quick_done = true; });
  handle.wait();  // would hang if the pool had only the blocked thread
  EXPECT_TRUE(quick_done);
  release.count_down();
}

TEST(ElasticPool, RunsEveryQueuedJobBeforeItEnds) {
  std::atomic<int> ran{0};
  {
    ElasticPool pool({.max_threads = 2});
    for (int i = 0; i < 100; ++i) pool.spawn([&] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 100);
}

// Waits (up to 10 s) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(ElasticPool, ThreadsComeWithWorkAndIdleOnesGoDownToTheKeptNumber) {
  ElasticPool pool({.max_threads = 8, .kept_idle = 2, .idle_end = std::chrono::milliseconds(20)});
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

TEST(ElasticPool, APoolThatKeepsNoneEndsEveryIdleThreadAndStillStops) {
  std::atomic<int> ran{0};
  {
    ElasticPool pool({.max_threads = 4, .kept_idle = 0, .idle_end = std::chrono::milliseconds(10)});
    pool.spawn_with_handle([&] { ran.fetch_add(1); }).wait();
    EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
    for (int i = 0; i < 50; ++i) pool.spawn([&] { ran.fetch_add(1); });
  }  // ended threads and running ones are all joined here
  EXPECT_EQ(ran.load(), 51);
}

TEST(ElasticPool, RunsEveryJobOnItsThreadsAndDropsWhatNeverStarted) {
  ElasticPool pool(dropping(2, 2));
  EXPECT_EQ(pool.threads(), 2u);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  std::mutex order_mutex;
  std::vector<int> order;
  for (int i = 0; i < 6; ++i)
    pool.spawn([&, i, released] {
      ++started;
      released.wait();
      std::lock_guard lock(order_mutex);
      order.push_back(i);
    });
  while (started < 2) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(pool.busy(), 2u);
  EXPECT_EQ(started.load(), 2);  // the others wait for a worker
  release.set_value();
  while (true) {
    std::lock_guard lock(order_mutex);
    if (order.size() == 6) break;
  }
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));

  // At shutdown a queued job is dropped (and what it holds released).
  ElasticPool one(dropping(1, 1));
  std::promise<void> hold;
  std::shared_future<void> held = hold.get_future().share();
  std::atomic<bool> busy_started{false};
  one.spawn([held, &busy_started] {
    busy_started = true;
    held.wait();
  });
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  one.spawn([token] {});
  token.reset();
  while (!busy_started) std::this_thread::sleep_for(1ms);
  std::thread stopper([&] { one.shutdown(); });
  while (!watch.expired()) std::this_thread::sleep_for(1ms);  // dropped before the running job ends
  hold.set_value();
  stopper.join();
}

TEST(ElasticPool, ABurstStartsWorkersUpToTheLimitAndIdleOnesGoDownToTheKeptOnes) {
  ElasticPool pool(dropping(6, 2, 30ms));
  EXPECT_EQ(pool.threads(), 2u);  // the kept ones, before any job
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0}, ran{0};
  for (int i = 0; i < 9; ++i)
    pool.spawn([&, released] {
      ++started;
      released.wait();
      ++ran;
    });
  while (started < 6) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(pool.threads(), 6u);  // never past the limit: three jobs wait
  EXPECT_EQ(pool.busy(), 6u);
  release.set_value();
  for (int i = 0; i < 1000 && (ran < 9 || pool.threads() > 2); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ran.load(), 9);
  EXPECT_EQ(pool.threads(), 2u);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pool.threads(), 2u);  // the kept ones stay

  // After the extra workers ended, a new burst is served again.
  std::atomic<int> later{0};
  std::vector<std::future<void>> done;
  for (int i = 0; i < 20; ++i) {
    auto finished = std::make_shared<std::promise<void>>();
    done.push_back(finished->get_future());
    pool.spawn([&later, finished] {
      ++later;
      finished->set_value();
    });
  }
  for (auto& f : done) EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(later.load(), 20);
  EXPECT_LE(pool.threads(), 6u);
}

TEST(ElasticPool, WithOneThreadRunsJobsOneAtATimeInArrivalOrderAndAllOfThemBeforeItEnds) {
  std::vector<int> order;
  std::atomic<int> running{0}, most{0};
  {
    ElasticPool serial({.max_threads = 1, .kept_idle = 1, .start_kept = true});
    EXPECT_EQ(serial.threads(), 1u);
    for (int i = 0; i < 50; ++i)
      serial.spawn([&, i] {
        most = std::max(most.load(), ++running);
        order.push_back(i);
        --running;
      });
  }
  ASSERT_EQ(order.size(), 50u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(most.load(), 1);
}

TEST(ElasticPool, AJobQueuedByARunningJobWhileDrainingRunsOnTheThreadsThatAreLeft) {
  ElasticPool pool({.max_threads = 4});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first_started{false}, second_ran{false};
  pool.spawn([&, released] {
    first_started = true;
    released.wait();
    pool.spawn([&] { second_ran = true; });
  });
  while (!first_started) std::this_thread::sleep_for(1ms);
  std::thread stopper([&] { pool.shutdown(); });
  std::this_thread::sleep_for(50ms);  // let the shutdown begin
  release.set_value();
  stopper.join();
  EXPECT_TRUE(second_ran);
  EXPECT_EQ(pool.threads(), 0u);
}

}  // namespace
}  // namespace lumra::platform
