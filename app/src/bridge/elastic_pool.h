#pragma once
// Worker threads for requests whose header block has arrived. Threads are
// started as work comes, up to a maximum, and end after a while without
// work; past the maximum, jobs wait their turn. A request that waits for
// a long command or streams events holds its worker, so the pool grows
// rather than letting such requests hold up the others.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace lumra::bridge {

class ElasticPool {
 public:
  explicit ElasticPool(std::size_t max_threads,
                       std::chrono::milliseconds idle_exit = std::chrono::seconds(30));
  ~ElasticPool();
  ElasticPool(const ElasticPool&) = delete;
  ElasticPool& operator=(const ElasticPool&) = delete;

  void submit(std::function<void()> job);
  // Drops the jobs that have not started and waits for the running ones.
  void shutdown();

  std::size_t threads() const;

 private:
  void work();

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_exit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace lumra::bridge
