#pragma once
// Hands every backend event to each connected /events client, in order.
// Each client has its own bounded queue; a client that falls too far
// behind is disconnected rather than slowing the emitters down.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumra::bridge {

struct EventClient {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> frames;
  bool closed = false;
};

class EventFanout {
 public:
  static constexpr size_t kMaxQueued = 10000;
  static constexpr std::string_view kKeepAlive = ": keep-alive\n\n";

  std::shared_ptr<EventClient> connect();
  void disconnect(const std::shared_ptr<EventClient>& client);
  // Queues one event as an SSE frame for every client.
  void publish(const std::string& name, const std::string& json);
  // Closes every client (at shutdown).
  void close_all();

  // The next frame, a keep-alive comment after `idle`, or nothing when the
  // client is closed.
  static std::optional<std::string> next_frame(EventClient& client, std::chrono::milliseconds idle);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<EventClient>> clients_;
};

}  // namespace lumra::bridge
