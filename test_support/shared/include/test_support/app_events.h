#pragma once
// The application's /events stream as the page reads it: server-sent
// frames read on a thread of their own from the moment the stream is
// connected until the reader is destroyed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Client;
}

namespace lumra::testing {

// One server-sent event: its name and its data, as written, and when it
// was read.
struct Frame {
  std::string name;
  std::string data;
  std::chrono::steady_clock::time_point received{};
};

class EventStream {
 public:
  // Returns once the stream said it is connected (or after 10 s).
  EventStream(uint16_t port, const std::string& token);
  ~EventStream();

  std::vector<Frame> frames();
  // The chat-event payloads of one tab.
  std::vector<nlohmann::json> chat(const std::string& tab);
  // Waits until the tab has had `count` "done" events.
  bool wait_for_done(const std::string& tab, size_t count = 1,
                     std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  void split();

  std::mutex mutex_;
  std::string unparsed_;
  std::vector<Frame> frames_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
};

}  // namespace lumra::testing
