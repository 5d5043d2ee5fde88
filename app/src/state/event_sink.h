#pragma once
// Backend events to the interface ("chat-event", "model-download-update",
// ...). Every subscriber (the window shell, the loopback bridge) receives
// every event, in the order of emission. A subscriber must only queue the
// event and return: it is called with the emission lock held.
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lumra::state {

using EventHandler = std::function<void(const std::string& name, const nlohmann::ordered_json& payload)>;

class EventSink {
 public:
  uint64_t subscribe(EventHandler handler);
  void unsubscribe(uint64_t id);
  void emit(const std::string& name, const nlohmann::ordered_json& payload);

 private:
  std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::vector<std::pair<uint64_t, EventHandler>> handlers_;
};

}  // namespace lumra::state
