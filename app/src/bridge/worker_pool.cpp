#include "bridge/worker_pool.h"

#include <algorithm>

namespace lumra::bridge {

WorkerPool::WorkerPool(std::size_t max_threads, std::size_t kept, std::chrono::milliseconds idle_timeout)
    : max_threads_(std::max<std::size_t>(max_threads, 1)),
      kept_(std::min(kept, max_threads_)),
      idle_timeout_(idle_timeout) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < kept_; ++i) start_thread();
}

WorkerPool::~WorkerPool() { shutdown(); }

std::size_t WorkerPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size() - ended_.size();
}

std::size_t WorkerPool::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

std::size_t WorkerPool::queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void WorkerPool::start_thread() {
  // Each thread has its own place in the list, which stays valid while
  // others come and go.
  auto self = threads_.emplace(threads_.end());
  *self = std::thread([this, self] { work(self); });
}

std::list<std::thread> WorkerPool::take_ended() {
  std::list<std::thread> ended;
  for (auto thread : ended_) ended.splice(ended.end(), threads_, thread);
  ended_.clear();
  return ended;
}

void WorkerPool::submit(std::function<void()> job) {
  // Threads that ended are joined once the lock is free: their exit work
  // (thread-local clean-up) must not hold up other callers.
  std::list<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    ended = take_ended();
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && threads_.size() < max_threads_) start_thread();
  }
  wake_.notify_one();
  for (auto& thread : ended) thread.join();
}

void WorkerPool::work(Thread self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    bool woken = wake_.wait_for(lock, idle_timeout_, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (stopping_) return;
    if (!woken) {
      if (threads_.size() - ended_.size() <= kept_) continue;
      ended_.push_back(self);
      return;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the next wait
    lock.lock();
    --busy_;
  }
}

void WorkerPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  std::list<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    dropped.swap(jobs_);
    threads.swap(threads_);
    ended_.clear();
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& thread : threads)
    if (thread.joinable()) thread.join();
}

}  // namespace lumra::bridge
