#pragma once
// Threads for work that runs beside the caller: a pool of worker threads
// for command tasks and a blocking pool for long jobs that hold a thread
// for their whole run (the inference start-up, transcription).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace lumra::state {

// Runs queued jobs on worker threads. A new thread is started when every
// worker is busy, up to `max_threads`, so that tasks that wait (a chat turn
// streaming for minutes) do not hold up short ones.
class TaskPool {
 public:
  explicit TaskPool(size_t max_threads);
  ~TaskPool();  // finishes the jobs already queued, then joins
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::function<void()> job);

  // Queues `job` and hands back a handle that becomes ready when it ends.
  std::shared_future<void> spawn_with_handle(std::function<void()> job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  size_t max_threads_;
  bool stopping_ = false;
};

}  // namespace lumra::state
