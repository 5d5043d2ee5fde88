#pragma once
// The update the start-up check found, kept until the interface asks for
// it, and the mark of an install that runs.
#include <atomic>
#include <mutex>
#include <optional>

#include "state/records.h"

namespace lumra::state {

class UpdateSlot {
 public:
  // Set while an install runs, so a second one is refused.
  std::atomic<bool> install_in_progress{false};

  // Replaces an update kept before.
  void keep(AvailableUpdate update) {
    std::lock_guard guard(mutex_);
    pending_ = std::move(update);
  }

  // The update kept, which is then gone; none when there is none.
  std::optional<AvailableUpdate> take() {
    std::lock_guard guard(mutex_);
    std::optional<AvailableUpdate> taken = std::move(pending_);
    pending_.reset();
    return taken;
  }

 private:
  std::mutex mutex_;
  std::optional<AvailableUpdate> pending_;
};

}  // namespace lumra::state
