#pragma once
// The workers that serve requests whose header block has arrived: a fixed
// number of threads, started with the server, taking jobs in order. They
// are started up front because creating threads in the middle of a burst
// of connections delays its answers far more than idle threads cost. Only
// requests in progress take a worker; connections that wait for a request
// wait in the lobby.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumra::bridge {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);
  // Drops the jobs that have not started and waits for the running ones.
  void shutdown();

  std::size_t threads() const { return threads_.size(); }
  std::size_t busy() const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they start once the rest exists
};

}  // namespace lumra::bridge
