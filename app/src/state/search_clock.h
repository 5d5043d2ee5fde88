#pragma once
// When the last web search went out, so searches keep their spacing; the
// start of the application counts as one.
#include <chrono>
#include <mutex>

namespace lumra::state {

class SearchClock {
 public:
  using Clock = std::chrono::steady_clock;

  Clock::duration since_last() const {
    std::lock_guard guard(mutex_);
    return Clock::now() - last_;
  }

  void mark(Clock::time_point at = Clock::now()) {
    std::lock_guard guard(mutex_);
    last_ = at;
  }

 private:
  mutable std::mutex mutex_;
  Clock::time_point last_ = Clock::now();
};

}  // namespace lumra::state
