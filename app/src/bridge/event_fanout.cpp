/*
 * Turns each event into one text frame and puts a copy in the queue of every open client, from
 * which next_frame takes them in order. The client list has one lock and each client its own;
 * where both are held, the list's is taken first.
 */
#include "bridge/event_fanout.h"

#include <algorithm>

namespace lumra::bridge {

std::shared_ptr<EventClient> EventFanout::connect() {
  auto client = std::make_shared<EventClient>();
  std::lock_guard g(mutex_);
  clients_.push_back(client);
  return client;
}

void EventFanout::disconnect(const std::shared_ptr<EventClient>& client) {
  {
    // The list's lock is released before the client's is taken, and the shared pointer keeps the
    // client alive once it is off the list.
    std::lock_guard g(mutex_);
    std::erase(clients_, client);
  }
  std::lock_guard g(client->mutex);
  client->closed = true;
  client->wake.notify_all();
}

void EventFanout::publish(const std::string& name, const std::string& json) {
  std::string frame = "event: " + name + "\ndata: " + json + "\n\n";
  std::lock_guard g(mutex_);
  for (const auto& client : clients_) {
    std::lock_guard c(client->mutex);
    if (client->closed) continue;
    if (client->frames.size() >= kMaxQueued) {
      client->closed = true;  // too slow: it reconnects and starts afresh
    } else {
      client->frames.push_back(frame);
    }
    client->wake.notify_all();
  }
}

void EventFanout::close_all() {
  std::lock_guard g(mutex_);
  for (const auto& client : clients_) {
    std::lock_guard c(client->mutex);
    client->closed = true;
    client->wake.notify_all();
  }
  clients_.clear();
}

std::optional<std::string> EventFanout::next_frame(EventClient& client, std::chrono::milliseconds idle) {
  std::unique_lock g(client.mutex);
  client.wake.wait_for(g, idle, [&] { return client.closed || !client.frames.empty(); });
  // Closing is tested before the queue, so frames still waiting when a client is closed are not
  // delivered.
  if (client.closed) return std::nullopt;
  if (client.frames.empty()) return std::string(kKeepAlive);
  std::string frame = std::move(client.frames.front());
  client.frames.pop_front();
  return frame;
}

}  // namespace lumra::bridge
