#pragma once
// A fair lock: waiters get it in the order they asked for it. It stands in
// for the asynchronous runtime's mutex, which queues its waiters first in,
// first out, so a burst of commands cannot starve an earlier one.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lumra::state {

class FifoMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    const uint64_t ticket = next_ticket_++;
    turn_changed_.wait(guard, [&] { return serving_ == ticket; });
  }

  bool try_lock() {
    std::lock_guard guard(mutex_);
    if (serving_ != next_ticket_) return false;  // held, or others are waiting
    ++next_ticket_;
    return true;
  }

  // Tickets drawn and not yet served: the holder plus those waiting.
  uint64_t queued() {
    std::lock_guard guard(mutex_);
    return next_ticket_ - serving_;
  }

  // Tickets drawn since the lock was made: how often it was taken or asked
  // for. Lets a caller check who takes the lock, and how many times.
  uint64_t tickets_drawn() {
    std::lock_guard guard(mutex_);
    return next_ticket_;
  }

  void unlock() {
    {
      std::lock_guard guard(mutex_);
      ++serving_;
    }
    turn_changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace lumra::state
