#pragma once
// The store slot held for one tool's store calls: taken after the
// arguments are checked, kept across all of the tool's store operations
// (so an interface command cannot change a record between a read and its
// write) and released when the hold goes out of scope, before the answer.
#include <memory>

#include "commands/tools/execute_tool.h"
#include "store/local_store.h"

namespace lumra::tools {

class StoreHold {
 public:
  explicit StoreHold(const ToolContext& context) : slot_(context.store) {
    if (slot_) slot_->mutex.lock();
  }
  ~StoreHold() {
    if (slot_) slot_->mutex.unlock();
  }
  StoreHold(const StoreHold&) = delete;
  StoreHold& operator=(const StoreHold&) = delete;

  // The library, or null when none could be opened.
  const store::LocalStore* store() const { return slot_ && slot_->store ? &*slot_->store : nullptr; }

 private:
  std::shared_ptr<state::StoreSlot> slot_;
};

}  // namespace lumra::tools
