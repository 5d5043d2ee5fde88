#pragma once
// The model download's progress record and the claim of the one download
// that may run.
#include <atomic>
#include <mutex>

#include "state/records.h"

namespace lumra::state {

class DownloadSlot {
 public:
  // Claimed by the running download; written with release ordering, read
  // with acquire ordering.
  std::atomic<bool> in_progress{false};

  // Applies `change` to the record and hands the result to `announce`,
  // both under the record's lock, so what `announce` sends leaves in the
  // order the record changed. The event sink's lock is the only one
  // `announce` may take.
  template <class Change, class Announce>
  void update(Change&& change, Announce&& announce) {
    std::lock_guard guard(mutex_);
    change(progress_);
    announce(static_cast<const DownloadProgress&>(progress_));
  }

  DownloadProgress progress() const {
    std::lock_guard guard(mutex_);
    return progress_;
  }

 private:
  mutable std::mutex mutex_;
  DownloadProgress progress_;
};

}  // namespace lumra::state
