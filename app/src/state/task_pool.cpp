#include "state/task_pool.h"

#include <memory>

namespace lumra::state {

TaskPool::TaskPool(size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskPool::spawn(std::function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(job));
    if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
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

void TaskPool::work() {
  std::unique_lock guard(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and nothing left
    auto job = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    job();
    guard.lock();
  }
}

}  // namespace lumra::state
