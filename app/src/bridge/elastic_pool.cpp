/*
 * Runs queued jobs on detached threads that are started on demand and exit after an idle spell.
 * Submitters and workers share one queue and two counters under a single mutex, and shutdown drops
 * queued jobs and waits for running ones.
 */
#include "bridge/elastic_pool.h"

#include <system_error>
#include <thread>

#include "platform/logging.h"

namespace lumra::bridge {

ElasticPool::ElasticPool(std::size_t max_threads, std::chrono::milliseconds idle_exit)
    : max_threads_(max_threads), idle_exit_(idle_exit) {}

ElasticPool::~ElasticPool() { shutdown(); }

std::size_t ElasticPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void ElasticPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  jobs_.push_back(std::move(job));
  // A notified worker counts as idle until it wakes, so the queue length is compared: with one
  // idle, a second quick job starts another thread.
  if (idle_ >= jobs_.size()) {
    wake_.notify_one();
    return;
  }
  if (threads_ >= max_threads_) return;  // the next worker to finish takes it
  ++threads_;
  try {
    std::thread([this] { work(); }).detach();
  } catch (const std::system_error& e) {
    --threads_;
    // The job stays queued for a running worker.
    spdlog::warn("bridge: cannot start a worker thread: {}", e.what());
  }
}

void ElasticPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool has_job =
        wake_.wait_for(lock, idle_exit_, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (!has_job || (stopping_ && jobs_.empty()) || jobs_.empty()) break;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the next wait
    lock.lock();
  }
  --threads_;
  ended_.notify_all();
}

void ElasticPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  dropped.swap(jobs_);
  wake_.notify_all();
  lock.unlock();
  dropped.clear();
  lock.lock();
  // Detached workers still use this object, so it must outlive them; a job calling this would wait
  // for itself.
  ended_.wait(lock, [this] { return threads_ == 0; });
}

}  // namespace lumra::bridge
