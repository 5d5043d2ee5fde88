/*
 * Guards three optional values with one mutex: the pair of server processes, the start-up handle
 * and the latest decoding speed. Each is empty until first recorded, and a new value overwrites
 * the old one.
 */
#include "state/inference.h"

namespace lumra::state {

void InferenceSlot::hold_children(ServerChildren pair) {
  std::lock_guard guard(mutex_);
  children_ = std::move(pair);
}

bool InferenceSlot::holds_children() const {
  std::lock_guard guard(mutex_);
  return children_.has_value();
}

// The copy shares the process records with the slot. A later replacement changes only the slot's
// pointer, so a caller keeps the old process record alive and must ask again to see the new one.
std::optional<ServerChildren> InferenceSlot::children() const {
  std::lock_guard guard(mutex_);
  return children_;
}

void InferenceSlot::replace_model_server(std::shared_ptr<ChildProcess> fresh) {
  std::lock_guard guard(mutex_);
  if (children_) children_->model_server = std::move(fresh);
}

void InferenceSlot::replace_relay(std::shared_ptr<ChildProcess> fresh) {
  std::lock_guard guard(mutex_);
  if (children_) children_->relay = std::move(fresh);
}

void InferenceSlot::hold_startup(std::shared_future<void> handle) {
  std::lock_guard guard(mutex_);
  startup_ = std::move(handle);
}

std::optional<std::shared_future<void>> InferenceSlot::startup() const {
  std::lock_guard guard(mutex_);
  return startup_;
}

void InferenceSlot::record_decode_speed(double tokens_per_sec) {
  std::lock_guard guard(mutex_);
  decode_speed_ = tokens_per_sec;
}

std::optional<double> InferenceSlot::decode_speed() const {
  std::lock_guard guard(mutex_);
  return decode_speed_;
}

}  // namespace lumra::state
