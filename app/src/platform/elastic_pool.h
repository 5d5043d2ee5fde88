#pragma once
// Threads that run queued jobs in order. A job that finds no idle thread
// starts one, up to `max_threads`, so a job that waits (a chat turn
// streaming for minutes, a request served) does not hold up the others.
// A thread that finds nothing to do for `idle_end` ends, except for
// `kept_idle` of them, kept so that the next burst does not wait for
// threads to start; with `start_kept` those start with the pool. At stop,
// the jobs that have not started either all run first or are dropped.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace lumra::platform {

enum class AtStop { kDrain, kDrop };

struct PoolShape {
  std::size_t max_threads = 1;  // 0 is read as 1
  std::size_t kept_idle = 1;    // at most `max_threads`
  std::chrono::milliseconds idle_end{10'000};
  bool start_kept = false;
  AtStop at_stop = AtStop::kDrain;
};

class ElasticPool {
 public:
  explicit ElasticPool(PoolShape shape);
  ~ElasticPool();  // shutdown()
  ElasticPool(const ElasticPool&) = delete;
  ElasticPool& operator=(const ElasticPool&) = delete;

  // After shutdown has begun no thread starts: a draining pool still runs
  // what its running jobs queue, a dropping one ignores it.
  void spawn(std::function<void()> job);
  // Queues `job` and hands back a handle that becomes ready when it ends.
  std::shared_future<void> spawn_with_handle(std::function<void()> job);
  // Runs or drops the queued jobs (by `at_stop`) and waits for the running
  // ones. Never from one of the pool's own jobs.
  void shutdown();

  // Threads that exist now, busy or idle.
  std::size_t threads() const;
  std::size_t busy() const;
  // Jobs waiting for a thread.
  std::size_t queued() const;

 private:
  using Thread = std::list<std::thread>::iterator;
  void start_thread();  // with mutex_ held
  // The threads that ended, out of the list (mutex_ held); the caller joins
  // them after letting go of the lock.
  std::list<std::thread> take_ended();
  void work(Thread self);

  const PoolShape shape_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t busy_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::list<std::thread> threads_;
  // Threads that ended on their own, joined by the next spawn or at the end.
  std::vector<Thread> ended_;
};

}  // namespace lumra::platform
