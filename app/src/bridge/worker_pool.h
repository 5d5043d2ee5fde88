#pragma once
// The workers that serve requests whose header block has arrived, taking
// jobs in order. `kept` of them start with the server and stay: creating
// threads in the middle of a burst of connections delays its answers. When
// a burst finds every one busy, more start, up to `max_threads`, and each
// of those ends after `idle_timeout` without a job, so an idle run holds
// only the kept ones. Only requests in progress take a worker; connections
// that wait for a request wait in the lobby.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace lumra::bridge {

class WorkerPool {
 public:
  // `kept` above `max_threads` is `max_threads`: all start at once.
  explicit WorkerPool(std::size_t max_threads, std::size_t kept = static_cast<std::size_t>(-1),
                      std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);
  // Drops the jobs that have not started and waits for the running ones.
  void shutdown();

  // Threads that exist now, busy or idle.
  std::size_t threads() const;
  std::size_t busy() const;
  // Jobs waiting for a worker.
  std::size_t queued() const;

 private:
  using Thread = std::list<std::thread>::iterator;
  void start_thread();  // with mutex_ held
  // The threads that ended, out of the list (mutex_ held); the caller joins
  // them after letting go of the lock.
  std::list<std::thread> take_ended();
  void work(Thread self);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t busy_ = 0;
  std::size_t idle_ = 0;
  const std::size_t max_threads_;
  const std::size_t kept_;
  const std::chrono::milliseconds idle_timeout_;
  bool stopping_ = false;
  std::list<std::thread> threads_;
  // Threads past the kept ones that ended, joined by the next submit.
  std::vector<Thread> ended_;
};

}  // namespace lumra::bridge
