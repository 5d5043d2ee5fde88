#include "state/event_sink.h"

#include <algorithm>

namespace lumra::state {

uint64_t EventSink::subscribe(EventHandler handler) {
  std::lock_guard guard(mutex_);
  uint64_t id = next_id_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

void EventSink::unsubscribe(uint64_t id) {
  std::lock_guard guard(mutex_);
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first == id; });
}

void EventSink::emit(const std::string& name, const nlohmann::ordered_json& payload) {
  // One lock across all handlers keeps two emitters from interleaving
  // differently for different subscribers.
  std::lock_guard guard(mutex_);
  for (const auto& [id, handler] : handlers_) handler(name, payload);
}

}  // namespace lumra::state
