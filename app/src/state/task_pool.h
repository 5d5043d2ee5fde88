#pragma once
// Threads for work that runs beside the caller: a pool of worker threads
// for command tasks and a blocking pool for long jobs that hold a thread
// for their whole run (the inference start-up, transcription).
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

namespace lumra::state {

// Runs queued jobs on worker threads. A new thread is started when every
// worker is busy, up to `max_threads`, so that tasks that wait (a chat turn
// streaming for minutes) do not hold up short ones. Threads are started on
// demand only; once the work is done, a thread that found nothing to do for
// `idle_timeout` ends, except for `keep_idle` of them kept for the next job.
class TaskPool {
 public:
  explicit TaskPool(size_t max_threads, size_t keep_idle = 1,
                    std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~TaskPool();  // finishes the jobs already queued, then joins
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::function<void()> job);

  // Queues `job` and hands back a handle that becomes ready when it ends.
  std::shared_future<void> spawn_with_handle(std::function<void()> job);

  // Threads that exist now, busy or idle.
  size_t threads() const;

 private:
  void work(std::list<std::thread>::iterator self);
  // The threads that ended, out of the list (mutex_ held); the caller joins
  // them after letting go of the lock.
  std::list<std::thread> take_ended();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::list<std::thread> threads_;
  // Threads that ended on their own, joined by the next spawn or at the end.
  std::vector<std::list<std::thread>::iterator> ended_;
  size_t idle_ = 0;
  size_t max_threads_;
  size_t keep_idle_;
  std::chrono::milliseconds idle_timeout_;
  bool stopping_ = false;
};

}  // namespace lumra::state
