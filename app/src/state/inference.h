#pragma once
// What the application keeps of its local inference: the model server and
// relay it started, the handle of the task that starts them, and the
// decoding speed of the last chat turn. One lock, held only inside these
// functions.
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "state/records.h"

namespace lumra::state {

class InferenceSlot {
 public:
  // A pair held before is released without stopping its processes.
  void hold_children(ServerChildren pair);
  bool holds_children() const;
  std::optional<ServerChildren> children() const;
  // Replace one process of the pair held; nothing when none is held.
  void replace_model_server(std::shared_ptr<ChildProcess> fresh);
  void replace_relay(std::shared_ptr<ChildProcess> fresh);

  // A handle held before is only released: its task goes on.
  void hold_startup(std::shared_future<void> handle);
  std::optional<std::shared_future<void>> startup() const;

  void record_decode_speed(double tokens_per_sec);
  std::optional<double> decode_speed() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ServerChildren> children_;
  std::optional<std::shared_future<void>> startup_;
  std::optional<double> decode_speed_;
};

}  // namespace lumra::state
