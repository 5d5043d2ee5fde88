#include "platform/elastic_pool.h"

#include <algorithm>
#include <memory>

namespace lumra::platform {
namespace {

PoolShape checked(PoolShape shape) {
  shape.max_threads = std::max<std::size_t>(shape.max_threads, 1);
  shape.kept_idle = std::min(shape.kept_idle, shape.max_threads);
  return shape;
}

}  // namespace

ElasticPool::ElasticPool(PoolShape shape) : shape_(checked(shape)) {
  if (!shape_.start_kept) return;
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < shape_.kept_idle; ++i) start_thread();
}

ElasticPool::~ElasticPool() { shutdown(); }

std::size_t ElasticPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size() - ended_.size();
}

std::size_t ElasticPool::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

std::size_t ElasticPool::queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void ElasticPool::start_thread() {
  // Each thread has its own place in the list, which stays valid while
  // others come and go.
  auto self = threads_.emplace(threads_.end());
  *self = std::thread([this, self] { work(self); });
}

std::list<std::thread> ElasticPool::take_ended() {
  std::list<std::thread> ended;
  for (auto thread : ended_) ended.splice(ended.end(), threads_, thread);
  ended_.clear();
  return ended;
}

void ElasticPool::spawn(std::function<void()> job) {
  // Threads that ended are joined once the lock is free: their exit work
  // (thread-local clean-up) must not hold up other callers.
  std::list<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && shape_.at_stop == AtStop::kDrop) return;
    ended = take_ended();
    jobs_.push_back(std::move(job));
    if (!stopping_ && idle_ < jobs_.size() && threads_.size() < shape_.max_threads) start_thread();
  }
  wake_.notify_one();
  for (auto& thread : ended) thread.join();
}

std::shared_future<void> ElasticPool::spawn_with_handle(std::function<void()> job) {
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> handle = done->get_future().share();
  spawn([job = std::move(job), done] {
    job();
    done->set_value();
  });
  return handle;
}

void ElasticPool::work(Thread self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = wake_.wait_for(lock, shape_.idle_end, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (!woken) {
      // `idle_` counts the others: this one stays if too few of them wait.
      if (idle_ < shape_.kept_idle) continue;
      ended_.push_back(self);
      return;
    }
    if (jobs_.empty()) return;  // stopping, and nothing left to run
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

void ElasticPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  std::list<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    if (shape_.at_stop == AtStop::kDrop) dropped.swap(jobs_);
    threads.swap(threads_);
    ended_.clear();
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& thread : threads)
    if (thread.joinable()) thread.join();
}

}  // namespace lumra::platform
