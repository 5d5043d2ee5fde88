#include "state/task_pool.h"

#include <memory>

namespace lumra::state {

TaskPool::TaskPool(size_t max_threads, size_t keep_idle, std::chrono::milliseconds idle_timeout)
    : max_threads_(max_threads == 0 ? 1 : max_threads), keep_idle_(keep_idle), idle_timeout_(idle_timeout) {}

TaskPool::~TaskPool() {
  std::list<std::thread> threads;
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    threads.swap(threads_);
    ended_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads) t.join();
}

void TaskPool::spawn(std::function<void()> job) {
  // Threads that ended are joined once the lock is free: their exit work
  // (thread-local clean-up) must not hold up other callers.
  std::list<std::thread> ended;
  {
    std::lock_guard guard(mutex_);
    ended = take_ended();
    queue_.push_back(std::move(job));
    size_t live = threads_.size() - ended_.size();
    if (idle_ < queue_.size() && live < max_threads_) {
      // The thread gets its own place in the list, which stays valid while
      // other threads come and go.
      auto self = threads_.emplace(threads_.end());
      *self = std::thread([this, self] { work(self); });
    }
  }
  wake_.notify_one();
  for (auto& thread : ended) thread.join();
}

std::shared_future<void> TaskPool::spawn_with_handle(std::function<void()> job) {
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> handle = done->get_future().share();
  spawn([job = std::move(job), done] {
    job();
    done->set_value();
  });
  return handle;
}

size_t TaskPool::threads() const {
  std::lock_guard guard(mutex_);
  return threads_.size() - ended_.size();
}

std::list<std::thread> TaskPool::take_ended() {
  std::list<std::thread> ended;
  for (auto it : ended_) ended.splice(ended.end(), threads_, it);
  ended_.clear();
  return ended;
}

void TaskPool::work(std::list<std::thread>::iterator self) {
  std::unique_lock guard(mutex_);
  for (;;) {
    ++idle_;
    bool woken = wake_.wait_for(guard, idle_timeout_, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (!woken) {
      if (idle_ < keep_idle_) continue;
      ended_.push_back(self);
      return;
    }
    if (queue_.empty()) return;  // stopping and nothing left
    auto job = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    job();
    guard.lock();
  }
}

}  // namespace lumra::state
